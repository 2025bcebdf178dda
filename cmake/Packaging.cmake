# The Debian package: `cpack -G DEB` in the build folder packs what `cmake --install`
# installs, below /usr. Dependencies come from the linked libraries (dpkg-shlibdeps, of
# dpkg-dev). The maintainer scripts only refresh the desktop's caches: the installer's
# own copy and the registry store are made per user when the programs first run.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME keepvault)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvane")
set(CPACK_PACKAGE_CONTACT "keepvault maintainers <keepvault@orvane.example>"
  CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "password-protected file archives and a script-driven installer")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Tessellar (keepvault) keeps private files in password-protected, enciphered
archives (.tva) with a desktop window; tva does the same on the command line.
Gantrix (Hoist1) installs applications from a setup script with a wizard or
unattended, and undoes, repairs or rolls back the installation from the
uninstall file it writes. reg queries and edits the suite's registry store.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.orvane.example/")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Added to what dpkg-shlibdeps finds: the icon theme our icons belong to (without its
# index the toolkit does not look into the theme's folders).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "hicolor-icon-theme")
# Tools the programs run when they exist: the desktop opener, the desktop databases
# refreshed by the association mirror, the font cache.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "xdg-utils, shared-mime-info, desktop-file-utils, fontconfig")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(KV_PACKAGE_DATADIR ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR})
set(KV_DEB_SCRIPTS)
foreach(script postinst postrm)
  if(script STREQUAL postinst)
    set(KV_REFRESH_ON "configure | abort-upgrade | abort-remove | abort-deconfigure")
  else()
    set(KV_REFRESH_ON "remove | purge | disappear | abort-install")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/dist/deb/maintainer-script.in
    ${PROJECT_BINARY_DIR}/dist/deb/${script} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                     WORLD_READ WORLD_EXECUTE)
  list(APPEND KV_DEB_SCRIPTS ${PROJECT_BINARY_DIR}/dist/deb/${script})
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${KV_DEB_SCRIPTS})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
