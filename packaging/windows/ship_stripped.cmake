# kv73_ship_stripped(TARGET VARIABLE): the Windows program TARGET as it
# ships, without its debug sections and symbols, in the build folder as
# NAME.exe; VARIABLE receives its path, for the installer and the zip. Its
# symbols go to NAME.exe.debug beside it, which the stripped program names
# (.gnu_debuglink), so a debugger finds them for a crash report; they never
# ship. The target TARGET_shipped makes both; its property FILE holds the
# path.
function(kv73_ship_stripped target variable)
  set(shipped ${CMAKE_BINARY_DIR}/${target}${CMAKE_EXECUTABLE_SUFFIX})
  add_custom_command(
    OUTPUT ${shipped} ${shipped}.debug
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${shipped}.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${shipped}.debug $<TARGET_FILE:${target}> ${shipped}
    DEPENDS ${target}
    COMMENT "Stripped ${target}${CMAKE_EXECUTABLE_SUFFIX}, its symbols in ${shipped}.debug"
    VERBATIM)
  add_custom_target(${target}_shipped DEPENDS ${shipped})
  set_property(TARGET ${target}_shipped PROPERTY FILE ${shipped})
  set(${variable} ${shipped} PARENT_SCOPE)
endfunction()
