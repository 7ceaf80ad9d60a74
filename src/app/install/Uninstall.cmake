# cmake -DPREFIX=<prefix> -P Uninstall.cmake: removes what `make install` put under the prefix
# (under $DESTDIR, when set) and nothing else; the folders stay, as other programs share them.
if(NOT PREFIX)
  message(FATAL_ERROR "no PREFIX given")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/InstallFiles.cmake)
foreach(file IN LISTS PURRLOT_INSTALLED_FILES)
  set(path "$ENV{DESTDIR}${PREFIX}/${file}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    file(REMOVE "${path}")
    message(STATUS "Removed: ${path}")
  endif()
endforeach()
