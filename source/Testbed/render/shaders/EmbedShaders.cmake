# Writes the scene's shaders into one C++ header at build time, so that the program carries
# them and reads no shader file when it runs (an installed testbed has none beside it).
#   cmake -DOUTPUT=SceneShaders.h -DSHADERS="a.glsl;b.glsl" -P EmbedShaders.cmake
# Each file becomes testbed::shaders::k<Name> (ball_fragment.glsl: kBallFragment), its text
# as a raw string literal.
set(text "// The scene's shaders (source/Testbed/render/shaders/*.glsl), written here when built.\n")
string(APPEND text "#pragma once\n\nnamespace testbed::shaders {\n")
foreach(shader ${SHADERS})
    get_filename_component(stem ${shader} NAME_WE)
    string(REPLACE "_" ";" words ${stem})
    set(name "k")
    foreach(word ${words})
        string(SUBSTRING ${word} 0 1 first)
        string(SUBSTRING ${word} 1 -1 rest)
        string(TOUPPER ${first} first)
        string(APPEND name ${first}${rest})
    endforeach()
    file(READ ${shader} source)
    string(FIND "${source}" ")glsl\"" clash)
    if(NOT clash EQUAL -1)
        message(FATAL_ERROR "${shader} holds the literal's end, )glsl\"")
    endif()
    string(APPEND text "\ninline constexpr const char* ${name} = R\"glsl(${source})glsl\";\n")
endforeach()
string(APPEND text "\n}  // namespace testbed::shaders\n")
file(WRITE ${OUTPUT} "${text}")
