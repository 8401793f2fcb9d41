# Manual pages, bash completion, the copyright file and the changelog; and the
# Debian package of everything installed (cpack -G DEB, the `package` target).

set(KEYVALE_MAINTAINER "Keyvale developers <keyvale@example.org>"
    CACHE STRING "The package's maintainer, as \"Name <address>\"")
set(KEYVALE_DEB_RELEASE 1)
set(KEYVALE_DEB_VERSION "${PROJECT_VERSION}-${KEYVALE_DEB_RELEASE}")
set(KEYVALE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/keyvale)

# Debian wants manual pages and changelogs compressed, without a time stamp.
set(keyvale_gz_dir ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${keyvale_gz_dir}/changelog.Debian @ONLY)
set(keyvale_gz_files)
foreach(src ${PROJECT_SOURCE_DIR}/docs/man/keyvale.1 ${PROJECT_SOURCE_DIR}/docs/man/keyvale-cli.1
            ${keyvale_gz_dir}/changelog.Debian)
  get_filename_component(name ${src} NAME)
  set(out ${keyvale_gz_dir}/${name}.gz)
  add_custom_command(
    OUTPUT ${out}
    COMMAND gzip -9n -c ${src} > ${out}
    DEPENDS ${src}
    COMMENT "Compressing ${name}")
  list(APPEND keyvale_gz_files ${out})
endforeach()
add_custom_target(keyvale_docs ALL DEPENDS ${keyvale_gz_files})

install(FILES ${keyvale_gz_dir}/keyvale.1.gz ${keyvale_gz_dir}/keyvale-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/keyvale-cli.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME keyvale-cli)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${keyvale_gz_dir}/changelog.Debian.gz
        DESTINATION ${KEYVALE_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME keyvale)
set(CPACK_PACKAGE_VENDOR "The Keyvale developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "password keeper with one password-protected card file")
# CPack puts the summary above this as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Keyvale keeps the passwords and similar secrets of one person in one
enciphered card file: a tree of sections, each a card of rows with
hidden values and hyperlinks, and a page of notes. Its texts are Russian.
.
The package holds the desktop program keyvale (Qt 6) and keyvale-cli,
which reads and writes card files from the shell.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CONTACT "${KEYVALE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KEYVALE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KEYVALE_DEB_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads the SVG reader of the tool buttons' pictures as a plugin, which the
# library scan cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
# Russian texts on the standard buttons ("Да", "Отмена").
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
