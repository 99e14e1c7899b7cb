# The version of every program and its licence notice, from project() alone:
# a generated header that each program's --version prints.
configure_file(${CMAKE_CURRENT_LIST_DIR}/program_version.h.in ${PROJECT_BINARY_DIR}/version/program_version.h @ONLY)
add_library(program_version INTERFACE)
target_include_directories(program_version INTERFACE ${PROJECT_BINARY_DIR}/version)
