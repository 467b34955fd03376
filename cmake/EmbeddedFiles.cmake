# tolvirak_embed_file(<include> <input> <name>): makes the generated header
# <include> (below this folder's generated/) that holds the bytes of <input>
# as the byte array <name>; the header's full path goes into <include>.
function(tolvirak_embed_file include input name)
    set(output "${CMAKE_CURRENT_BINARY_DIR}/generated/${name}.inc")
    add_custom_command(
        OUTPUT "${output}"
        COMMAND "${CMAKE_COMMAND}" -DINPUT=${input} -DOUTPUT=${output} -DNAME=${name}
                -P "${CMAKE_SOURCE_DIR}/cmake/embedFile.cmake"
        DEPENDS "${input}" "${CMAKE_SOURCE_DIR}/cmake/embedFile.cmake"
        COMMENT "Embedding ${name}"
        VERBATIM)
    set(${include} "${output}" PARENT_SCOPE)
endfunction()
