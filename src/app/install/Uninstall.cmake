# cmake -DPREFIX=<prefix> -P Uninstall.cmake: removes what `make install` put under the prefix
# (under $DESTDIR, when set) and nothing else; the folders stay, as other programs share them,
# but for the program's own one.
cmake_minimum_required(VERSION 3.25)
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
foreach(folder IN LISTS PURRLOT_INSTALLED_FOLDERS)
  set(path "$ENV{DESTDIR}${PREFIX}/${folder}")
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    # rmdir takes only an empty folder: anything someone put there stays, and the folder too.
    execute_process(COMMAND rmdir -- "${path}" RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed)
      message(STATUS "Removed: ${path}")
    endif()
  endif()
endforeach()

# "Open at login" leaves an entry in the user's autostart folder that starts the program from
# where it ran. Once that program is gone the entry would fail at every login: it is ours, so
# it goes too. Only a plain file that starts exactly the removed program is taken, and only
# for a real uninstall (a staged one removes nothing from the home).
if("$ENV{DESTDIR}" STREQUAL "")
  include(${CMAKE_CURRENT_LIST_DIR}/WriteDesktopEntry.cmake)
  set(config "$ENV{XDG_CONFIG_HOME}")
  if(NOT IS_ABSOLUTE "${config}")
    set(config "$ENV{HOME}/.config")
  endif()
  set(login "${config}/autostart/purrlot.desktop")
  set(program "${PREFIX}/bin/purrlot")
  if(EXISTS "${login}" AND NOT IS_SYMLINK "${login}" AND NOT IS_DIRECTORY "${login}"
     AND NOT EXISTS "${program}")
    purrlot_exec_value("${program}" exec)
    file(STRINGS "${login}" lines)
    if("Exec=${exec}" IN_LIST lines)
      file(REMOVE "${login}")
      message(STATUS "Removed: ${login} (the login entry of \"Open at login\", which started "
                     "the program just removed)")
    endif()
  endif()
endif()
