# The files `make install` puts under its prefix, and so the ones `make uninstall` removes:
# one list for both, so that nothing installed is left behind and nothing else is touched.
set(PURRLOT_ICON_SIZES 16 22 24 32 48 64 128 256)
set(PURRLOT_INSTALLED_FILES bin/purrlot libexec/purrlot/purrlot
    share/applications/purrlot.desktop)
# Folders that only our files use: they go once empty.
set(PURRLOT_INSTALLED_FOLDERS libexec/purrlot)
foreach(size IN LISTS PURRLOT_ICON_SIZES)
  list(APPEND PURRLOT_INSTALLED_FILES share/icons/hicolor/${size}x${size}/apps/purrlot.png)
endforeach()
