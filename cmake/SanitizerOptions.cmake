# kv_add_sanitizer_options(DIR): adds the sanitizers' default run-time options
# (cmake/sanitizers/options.cpp) to every executable defined in DIR and the
# folders below it. Call it once every target exists.

function(kv_collect_executables dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  set(found)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    kv_collect_executables("${sub}" below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(kv_add_sanitizer_options dir)
  set(here "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/sanitizers")
  add_library(kv73_sanitizer_options OBJECT "${here}/options.cpp")
  target_compile_definitions(kv73_sanitizer_options PRIVATE
    KV73_LSAN_SUPPRESSIONS="${here}/lsan.supp")
  kv_collect_executables("${dir}" executables)
  foreach(target IN LISTS executables)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:kv73_sanitizer_options>)
  endforeach()
endfunction()
