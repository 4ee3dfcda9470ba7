# Writes the status monitor's language file: the captions of IN (key = the English text, value =
# the text shown) once under every nation code, so a language without a translation of its own
# shows the English text.  cmake -DIN=<Brisel.trs.in> -DOUT=<Brisel.trs> -P captions.cmake
file(READ "${IN}" body)
set(text "")
foreach(nation EN BP CP CT DN DT FI FN GR EL HB HU IT KR NR PO PT RU SP SW TK)
  string(APPEND text "[${nation}]\n${body}")
endforeach()
file(WRITE "${OUT}.new" "${text}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
