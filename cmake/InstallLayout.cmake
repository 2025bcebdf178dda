# Where `cmake --install` and the package put things (GNUInstallDirs), and what the
# programs need to know of it to find their files from their own folder, so that a
# relocated prefix still works.
include(GNUInstallDirs)

# The help pages of keepvault, and the way to them from the folder of the programs.
set(KV_INSTALL_HELPDIR ${CMAKE_INSTALL_DATADIR}/keepvault/help)
file(RELATIVE_PATH KV_HELP_FROM_BINDIR
  ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${KV_INSTALL_HELPDIR})
if(IS_ABSOLUTE ${KV_INSTALL_HELPDIR})
  set(KV_HELP_FROM_BINDIR ${KV_INSTALL_HELPDIR})
endif()

# The name the desktop knows Tessellar by: its desktop entry, AppStream id and icon.
set(KV_APP_ID example.orvane.Tessellar)
# The archive type; the per-user association mirror gives the registered type
# "tvafile" the same name (platform/AssociationMirror).
set(KV_ARCHIVE_MIME_TYPE application/x-kv-tvafile)
