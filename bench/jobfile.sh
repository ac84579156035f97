# Sourced by the benchmark scripts: a settings file as the program writes it, with the
# default options (missing and older files, subfolders, folder creation, attributes),
# no filters.
write_job() { # job-file left right [more option lines]
  cat >"$1" <<EOF
<?xml version="1.0" encoding="ISO-8859-1"?>
<Ordovix>
  <Version>102</Version>
  <Set_Count>1</Set_Count>
  <Set_0>
    <Left>$2</Left>
    <Right>$3</Right>
    <Files>1</Files>
    <Overwrite>1</Overwrite>
    <Folders>1</Folders>
    <CreateFolders>1</CreateFolders>
    <CopyAttributes>1</CopyAttributes>
    <ResetArchive>0</ResetArchive>
    <OneHour>0</OneHour>
${4:-}
  </Set_0>
</Ordovix>
EOF
}
