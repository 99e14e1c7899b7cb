# The Windows program's resources: the object library kv73_win_resources,
# also named by KV73_WIN_RESOURCES ($<TARGET_OBJECTS:...>): the resource script
# with the icon (made here from packaging/icons/kv73config-*.png), the
# version information and the manifest, for an executable's sources.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(kv73_windows_packaging ${PROJECT_SOURCE_DIR}/packaging/windows)
set(kv73_icon_sizes 16 24 32 48 64 128 256)
set(kv73_icon_pngs ${kv73_icon_sizes})
list(TRANSFORM kv73_icon_pngs PREPEND ${PROJECT_SOURCE_DIR}/packaging/icons/kv73config-)
list(TRANSFORM kv73_icon_pngs APPEND .png)

set(KV73_ICO ${CMAKE_CURRENT_BINARY_DIR}/kv73config.ico)
add_custom_command(
  OUTPUT ${KV73_ICO}
  COMMAND Python3::Interpreter ${kv73_windows_packaging}/make_ico.py ${KV73_ICO} ${kv73_icon_pngs}
  DEPENDS ${kv73_windows_packaging}/make_ico.py ${kv73_icon_pngs}
  COMMENT "Icon kv73config.ico"
  VERBATIM)
add_custom_target(kv73config_icon DEPENDS ${KV73_ICO})
# For the installer, which shows the same icon.
set_property(TARGET kv73config_icon PROPERTY ICON_FILE ${KV73_ICO})

# The file version is the one the window's design gives the program, not
# the project's.
set(KV73_FILE_VERSION 1.1.1.1)
string(REPLACE "." "," KV73_FILE_VERSION_COMMAS ${KV73_FILE_VERSION})

set(KV73_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(KV73_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(KV73_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/kv73config.manifest)
configure_file(${kv73_windows_packaging}/kv73config.manifest ${KV73_MANIFEST} @ONLY)
set(kv73_rc ${CMAKE_CURRENT_BINARY_DIR}/kv73config.rc)
configure_file(${kv73_windows_packaging}/kv73config.rc.in ${kv73_rc} @ONLY)
set_source_files_properties(${kv73_rc} PROPERTIES OBJECT_DEPENDS "${KV73_ICO};${KV73_MANIFEST}")
add_library(kv73_win_resources OBJECT ${kv73_rc})
add_dependencies(kv73_win_resources kv73config_icon)
set(KV73_WIN_RESOURCES $<TARGET_OBJECTS:kv73_win_resources>)
