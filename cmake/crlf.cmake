# cmake -DIN=<file> -DOUT=<file> -P cmake/crlf.cmake
# Writes IN to OUT with every line ended by CR LF, the line end of the text
# files of the tool's Windows origin (a line already ended by CR LF keeps its
# one CR). CP932 text passes unchanged: no trail byte is a CR or an LF.
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
