# Writes the licence of the installed JSON library as plain ASCII text with CR LF
# line ends, taken from the leading comment of its header, so that the licence the
# program shows is always the one of the library it was built with.
#   cmake -DHEADER=/usr/include/picojson.h -DOUTPUT=licence.txt -P licence_text.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/HeaderLicence.cmake")
pricelet_header_licence("${HEADER}" comment)
string(REPLACE "\n" "\r\n" comment "${comment}")
file(WRITE "${OUTPUT}.tmp" "${comment}\r\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
