# Writes OUTPUT, a C++ source defining `const char SYMBOL[]` as the whole text
# of INPUT. Run as cmake -DINPUT=... -DOUTPUT=... -DSYMBOL=... -P EmbedText.cmake
file(READ "${INPUT}" text)
file(WRITE "${OUTPUT}.tmp" "// Made by EmbedText.cmake from ${INPUT}.\nextern const char ${SYMBOL}[];\nconst char ${SYMBOL}[] = R\"kavrotable(${text})kavrotable\";\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
