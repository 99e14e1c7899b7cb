# What a Debian package documents itself with, made from sources in this
# folder: the changelog (whose latest entry must be the version in
# project()), a manual page for each program (help2man, from the program's
# --help and --version and an include file in man/), and the AppStream
# metadata with the release of the changelog's latest entry.
find_program(KV73_HELP2MAN help2man REQUIRED)
find_program(KV73_GZIP gzip REQUIRED)
find_program(KV73_PARSECHANGELOG dpkg-parsechangelog REQUIRED)

set(kv73_changelog ${CMAKE_CURRENT_SOURCE_DIR}/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kv73_changelog})
foreach(field Version Timestamp)
  execute_process(COMMAND ${KV73_PARSECHANGELOG} -l ${kv73_changelog} -S ${field}
                  OUTPUT_VARIABLE kv73_changelog_${field} OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
if(NOT kv73_changelog_Version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog's latest entry is ${kv73_changelog_Version}, "
                      "project() says ${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION}")
endif()
# Dates in the documents are the release's, so that a rebuild makes the same bytes.
set(KV73_RELEASE_VERSION ${kv73_changelog_Version})
execute_process(COMMAND date -u -d @${kv73_changelog_Timestamp} +%F
                OUTPUT_VARIABLE KV73_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

set(kv73_documents ${CMAKE_CURRENT_BINARY_DIR}/documents)
file(MAKE_DIRECTORY ${kv73_documents})

add_custom_command(
  OUTPUT ${kv73_documents}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${kv73_changelog} ${kv73_documents}/changelog
  COMMAND ${KV73_GZIP} -9nf ${kv73_documents}/changelog
  DEPENDS ${kv73_changelog}
  VERBATIM)
set(kv73_outputs ${kv73_documents}/changelog.gz)

foreach(program kv73config kv73ctl kv73sim)
  set(page ${kv73_documents}/${program}.1)
  set(include ${CMAKE_CURRENT_SOURCE_DIR}/man/${program}.h2m)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${kv73_changelog_Timestamp}
            ${KV73_HELP2MAN} --no-info --include=${include} --output=${page} $<TARGET_FILE:${program}>
    COMMAND ${KV73_GZIP} -9nf ${page}
    DEPENDS ${program} ${include}
    VERBATIM)
  list(APPEND kv73_outputs ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(debian_documents ALL DEPENDS ${kv73_outputs})

set(kv73_appstream_id example.c_seed_a625f8f2.kv73config)
configure_file(kv73config.metainfo.xml.in ${kv73_documents}/${kv73_appstream_id}.metainfo.xml @ONLY)

install(FILES ${kv73_documents}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${kv73_documents}/${kv73_appstream_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
