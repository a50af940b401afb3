# Writes OUTPUT, a C++ source that defines each NAME=FILE of TEXTS (separated by
# "|") as a NUL-ended char array of the file's bytes; run by cmake -P at build time.
set(source "// Made by cmake/embed_text.cmake from the files named; not edited by hand\n")
string(REPLACE "|" ";" texts "${TEXTS}")
foreach(text ${texts})
  string(REGEX MATCH "^[^=]+" name "${text}")
  string(REGEX REPLACE "^[^=]+=" "" file "${text}")
  file(READ "${file}" bytes HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND source "extern const char ${name}[] = {\n${bytes}0};\n")
endforeach()
file(WRITE "${OUTPUT}.new" "${source}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
