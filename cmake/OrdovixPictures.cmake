# ordovix_add_pictures(TARGET <target> PREFIX <resource prefix> SIZES <heights...>
#                      [SIZE_SUFFIX] FILES <svg files...> [OUTPUT_FILES <variable>])
#
# Renders every SVG with rsvg-convert at build time into the build tree and compiles
# the PNGs into <target> as Qt resources under PREFIX. A size is the picture's height;
# the width follows the drawing's own proportions, so a wide button stays wide.
#
# Names: without SIZE_SUFFIX the first size is the picture itself (<name>.png) and every
# further size must be a whole multiple k of it (<name>@<k>x.png, which Qt picks by
# itself on high-density screens). With SIZE_SUFFIX every size is named
# <name>-<size>.png (icon sets). Relative FILES are taken from the calling folder.
# OUTPUT_FILES names a variable that receives the rendered PNGs (for install rules).
#
#   ordovix_add_pictures(TARGET ordovix_ui PREFIX /pictures SIZES 24 48 FILES pictures/lr.svg)
#     -> :/pictures/lr.png (24 high) and :/pictures/lr@2x.png (48 high)
#   ordovix_add_pictures(TARGET ordovix_app PREFIX /icons SIZE_SUFFIX SIZES 16 256 FILES icon.svg)
#     -> :/icons/icon-16.png and :/icons/icon-256.png

find_program(ORDOVIX_RSVG_CONVERT rsvg-convert)

function(ordovix_add_pictures)
  cmake_parse_arguments(P "SIZE_SUFFIX" "TARGET;PREFIX;OUTPUT_FILES" "SIZES;FILES" ${ARGN})
  if(NOT P_TARGET OR NOT P_PREFIX OR NOT P_SIZES OR NOT P_FILES)
    message(FATAL_ERROR "ordovix_add_pictures: TARGET, PREFIX, SIZES and FILES are required")
  endif()
  if(NOT ORDOVIX_RSVG_CONVERT)
    message(FATAL_ERROR "ordovix_add_pictures: rsvg-convert not found (Debian package librsvg2-bin)")
  endif()

  # One output folder per call, so two calls on one target cannot collide.
  string(MAKE_C_IDENTIFIER "${P_PREFIX}" prefix_id)
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/pictures_${P_TARGET}${prefix_id}")
  list(GET P_SIZES 0 base_size)

  set(pngs)
  foreach(svg IN LISTS P_FILES)
    get_filename_component(svg "${svg}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(name "${svg}" NAME_WE)
    foreach(size IN LISTS P_SIZES)
      if(P_SIZE_SUFFIX)
        set(png_name "${name}-${size}.png")
      elseif(size EQUAL base_size)
        set(png_name "${name}.png")
      else()
        math(EXPR factor "${size} / ${base_size}")
        math(EXPR rest "${size} % ${base_size}")
        if(NOT rest EQUAL 0 OR factor LESS 2)
          message(FATAL_ERROR "ordovix_add_pictures: size ${size} is no multiple of ${base_size}; use SIZE_SUFFIX")
        endif()
        set(png_name "${name}@${factor}x.png")
      endif()
      set(png "${out_dir}/${png_name}")
      add_custom_command(OUTPUT "${png}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
        COMMAND ${ORDOVIX_RSVG_CONVERT} --height=${size} --keep-aspect-ratio --format=png
                --output=${png} ${svg}
        DEPENDS "${svg}"
        COMMENT "Rendering ${png_name}"
        VERBATIM)
      list(APPEND pngs "${png}")
    endforeach()
  endforeach()

  # qt_add_resources writes the .qrc itself (named after the target: the names of
  # resource initialisers are global); on a static library it puts the compiled
  # resources into an object library, so they reach the program without Q_INIT_RESOURCE.
  set_source_files_properties(${pngs} PROPERTIES GENERATED TRUE)
  qt_add_resources(${P_TARGET} "${P_TARGET}_pictures${prefix_id}"
    PREFIX "${P_PREFIX}"
    BASE "${out_dir}"
    FILES ${pngs})
  if(P_OUTPUT_FILES)
    set(${P_OUTPUT_FILES} ${pngs} PARENT_SCOPE)
  endif()
endfunction()
