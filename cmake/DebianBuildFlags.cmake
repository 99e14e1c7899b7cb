# Debian's hardening flags, as dpkg-buildflags hands them to every package,
# all of them on (fortified functions, stack protector, format checks,
# read-only relocations, immediate binding). The optimisation and debug flags
# stay the build type's. Off where dpkg-buildflags is missing, and in the
# sanitizer build, whose checks the fortified functions would go around, and
# in a cross-build for Windows, whose linker knows none of the ELF options.
find_program(KV73_DPKG_BUILDFLAGS dpkg-buildflags)
if(KV73_DPKG_BUILDFLAGS AND NOT KV73_SANITIZE AND NOT CMAKE_CROSSCOMPILING)
  set(kv73_hardening_default ON)
else()
  set(kv73_hardening_default OFF)
endif()
option(KV73_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)" ${kv73_hardening_default})

if(KV73_HARDENING)
  if(NOT KV73_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "KV73_HARDENING needs dpkg-buildflags (package dpkg-dev)")
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${KV73_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    # -O2, -g and the source path's mapping are the build type's business.
    list(FILTER flags EXCLUDE REGEX "^(-O[0-9s]?|-g|-ffile-prefix-map=.*)$")
    set(kv73_${kind} ${flags})
  endforeach()
  # _FORTIFY_SOURCE needs an optimised build; a Debug build leaves it out.
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${kv73_CPPFLAGS}>" ${kv73_CXXFLAGS})
  add_link_options(${kv73_LDFLAGS})
endif()
