# Run at install time: the desktop entry with the absolute path of the installed program, for
# the prefix the install was given (not the one the build was configured with).
# Inside the Exec line's double quotes, " ` $ and \ take a backslash; the value as a whole is a
# desktop-file string, whose own escapes make each backslash two; % is doubled so that no
# field code is read into the path.
function(purrlot_write_desktop_entry template program destination)
  set(value "${program}")
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "`" "\\`" value "${value}")
  string(REPLACE "$" "\\$" value "${value}")
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "%" "%%" value "${value}")
  set(PURRLOT_EXEC "\"${value}\"")
  configure_file("${template}" "${destination}" @ONLY)
endfunction()
