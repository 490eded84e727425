# Writes the package's copyright file, with the licence of the JSON library and
# the chart library exactly as this build installed them.
#   cmake -DTEMPLATE=copyright.in -DHEADER=picojson.h -DJQPLOT=package.json -DOUTPUT=copyright -P copyright.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/HeaderLicence.cmake")
pricelet_header_licence("${HEADER}" comment)
# A copyright file indents licence text by one blank and marks empty lines with ".".
string(REGEX REPLACE "\n\n" "\n.\n" comment "${comment}")
string(REGEX REPLACE "\n" "\n " PICOJSON_LICENCE " ${comment}")

file(READ "${JQPLOT}" package)
string(JSON JQPLOT_VERSION GET "${package}" version)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
