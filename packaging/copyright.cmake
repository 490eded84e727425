# Writes the package's copyright file, with the licence of the JSON library and
# the chart library exactly as this build installed them.
#   cmake -DTEMPLATE=copyright.in -DHEADER=picojson.h -DJQPLOT=package.json -DOUTPUT=copyright -P copyright.cmake
file(READ "${HEADER}" header)
string(FIND "${header}" "/*" start)
string(FIND "${header}" "*/" end)
if(start EQUAL -1 OR end EQUAL -1 OR end LESS start)
    message(FATAL_ERROR "no licence comment at the top of ${HEADER}")
endif()
math(EXPR length "${end} - ${start} - 2")
math(EXPR start "${start} + 2")
string(SUBSTRING "${header}" ${start} ${length} comment)
string(REGEX REPLACE "\n[ \t]*\\*[ ]?" "\n" comment "${comment}")
string(STRIP "${comment}" comment)
# A copyright file indents licence text by one blank and marks empty lines with ".".
string(REGEX REPLACE "\n\n" "\n.\n" comment "${comment}")
string(REGEX REPLACE "\n" "\n " PICOJSON_LICENCE " ${comment}")

file(READ "${JQPLOT}" package)
string(JSON JQPLOT_VERSION GET "${package}" version)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
