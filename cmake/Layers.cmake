# The layers of the code, enforced by the build. Each library is one folder
# and may include from the folders below it only:
#
#   core/base < core/server, core/browser < core/settings < core/app
#   ui/base < ui/browser, ui/settings < ui/app
#
# and every ui folder may include from every core folder. Includes are written
# from the project root ("core/base/URL.h"). A library's include path is not
# the project root but a tree of its own in the build folder, holding a link to
# each folder it may include from and nothing else, so that a forbidden include
# does not compile. corvala_check_layer() refuses one at configure time too,
# with a message that names the file and the rule.

set(CORVALA_CORE_FOLDERS core/base core/server core/browser core/settings core/app)

# The folders that each library folder may include from, itself included.
set(CORVALA_MAY_INCLUDE_core/base core/base)
set(CORVALA_MAY_INCLUDE_core/server core/base core/server)
set(CORVALA_MAY_INCLUDE_core/browser core/base core/browser)
# The settings forms edit what the browser keeps (the trusted certificates).
set(CORVALA_MAY_INCLUDE_core/settings core/base core/browser core/settings)
set(CORVALA_MAY_INCLUDE_core/app ${CORVALA_CORE_FOLDERS})
set(CORVALA_MAY_INCLUDE_ui/base ${CORVALA_CORE_FOLDERS} ui/base)
set(CORVALA_MAY_INCLUDE_ui/browser ${CORVALA_CORE_FOLDERS} ui/base ui/browser)
set(CORVALA_MAY_INCLUDE_ui/settings ${CORVALA_CORE_FOLDERS} ui/base ui/settings)
set(CORVALA_MAY_INCLUDE_ui/app ${CORVALA_CORE_FOLDERS} ui/base ui/browser ui/settings ui/app)

# The project's top folders: a quoted include that starts with one of them is
# the project's own and must follow the rule above.
set(CORVALA_PROJECT_TOP_FOLDERS core ui tests bench fuzz demo)

function(corvala_check_layer folder)
  if(NOT DEFINED CORVALA_MAY_INCLUDE_${folder})
    message(FATAL_ERROR "${folder} has no place in the layers (cmake/Layers.cmake)")
  endif()
  set(allowed ${CORVALA_MAY_INCLUDE_${folder}})
  string(REPLACE ";" ", " allowed_text "${allowed}")
  string(JOIN "|" tops ${CORVALA_PROJECT_TOP_FOLDERS})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${source})
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
      if(included MATCHES "(^|/)\\.\\.?/")
        message(FATAL_ERROR "${shown} includes \"${included}\": includes are written from the project root, without . or ..")
      endif()
      if(NOT included MATCHES "^(${tops})/")
        continue()
      endif()
      string(REGEX MATCH "^[^/]+/[^/]+" included_folder "${included}")
      if(NOT included_folder IN_LIST allowed)
        message(FATAL_ERROR "${shown} includes \"${included}\", but ${folder} may include only from ${allowed_text} (cmake/Layers.cmake)")
      endif()
    endforeach()
  endforeach()
endfunction()

# Gives the library built from `folder` the include tree of what it may see.
function(corvala_layer_includes target folder)
  corvala_check_layer(${folder})
  string(REPLACE "/" "_" tree_name ${folder})
  set(tree ${PROJECT_BINARY_DIR}/include/${tree_name})
  # Made afresh at each configure, so that a folder taken off the rule does
  # not stay visible through a link an earlier configure left.
  foreach(known IN LISTS CORVALA_CORE_FOLDERS CORVALA_MAY_INCLUDE_ui/app)
    if(IS_SYMLINK ${tree}/${known})
      file(REMOVE ${tree}/${known})
    endif()
  endforeach()
  foreach(allowed IN LISTS CORVALA_MAY_INCLUDE_${folder})
    get_filename_component(parent ${tree}/${allowed} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${allowed} ${tree}/${allowed} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${tree})
  else()
    target_include_directories(${target} PUBLIC ${tree})
  endif()
endfunction()
