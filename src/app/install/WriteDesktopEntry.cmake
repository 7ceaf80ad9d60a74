# Run at install time: the desktop entry with the absolute path of the installed program, for
# the prefix the install was given (not the one the build was configured with).
#
# purrlot_exec_value: the Exec value that starts `program`, as the program writes it into its
# own login entry too. Inside the Exec line's double quotes, " ` $ and \ take a backslash; the
# value as a whole is a desktop-file string, whose own escapes make each backslash two; % is
# doubled so that no field code is read into the path.
function(purrlot_exec_value program out)
  set(value "${program}")
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "`" "\\`" value "${value}")
  string(REPLACE "$" "\\$" value "${value}")
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "%" "%%" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

function(purrlot_write_desktop_entry template program destination)
  purrlot_exec_value("${program}" PURRLOT_EXEC)
  configure_file("${template}" "${destination}" @ONLY)
endfunction()
