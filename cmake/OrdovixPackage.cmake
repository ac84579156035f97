# The Debian package: `cpack -G DEB` in the build folder makes ordovix_4.6.0_amd64.deb
# from what `cmake --install` installs, with /usr as prefix. Its dependencies are
# found from the binary (dpkg-shlibdeps), so it asks only for Debian's own packages.
# No maintainer scripts (tools/check-install.sh checks it): installing touches nothing
# but the package's files, and `apt-get remove` leaves no trace in dpkg's records.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ordovix)
set(CPACK_PACKAGE_VENDOR "Tarvel")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ordnersynchronisation: zwei Ordner auf gleichem Stand halten")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Ordovix-Entwickler <ordovix@tarvel.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.tarvel.example/ordovix/")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The long description; CPack puts the summary line before it and a blank before
# every line.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Ordovix gleicht zwei Ordner ab: Es kopiert fehlende und ältere Dateien von\n"
  "links nach rechts, von rechts nach links oder in beide Richtungen, legt\n"
  "fehlende Unterordner an und kann im Ziel löschen, was in der Quelle fehlt\n"
  "(auf Wunsch in den Papierkorb). Ein Testlauf zeigt vorher, was geschehen\n"
  "würde, jeder Lauf schreibt ein farbiges Protokoll. Einstellungen lassen\n"
  "sich als Datei speichern und im Batchbetrieb ohne Fenster abarbeiten,\n"
  "etwa aus cron.")

include(CPack)
