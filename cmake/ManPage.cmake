# cmake -DPROGRAM=path -DNAME=name -DSUMMARY=text -DVERSION=v -DOUT=file -P ManPage.cmake
# A short manual page made from the program's own --help, so the two never disagree.
execute_process(COMMAND "${PROGRAM}" --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help exited with ${rc}")
endif()
# roff: a backslash is written \e; a line starting with . or ' would be taken for a request.
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
file(WRITE "${OUT}" ".TH ${NAME} 1 \"\" \"Tavik ${VERSION}\" \"User Commands\"\n"
  ".SH NAME\n${NAME} \\- ${SUMMARY}\n"
  ".SH DESCRIPTION\n.nf\n${help}.fi\n"
  ".SH FILES\n.TP\n.I /usr/share/tavik/Data\nthe installed demo scene, shaders and default data\n"
  ".SH SEE ALSO\n"
  "tavik-saver(1), tavik-view(1), tavik-scene(1), tavik-mesh(1), tavik-pack(1)\n")
