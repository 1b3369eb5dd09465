# Dear ImGui compiled from Debian's source package (scripts/fetch-imgui-source.sh), for
# builds where no binary of it exists for the target (the Windows cross-build). It is the
# same version as the machine's libimgui-dev, so the plug-in's widgets behave alike.
#
# Only the core files: the plug-in draws into its host's context and needs no backend.
# The source package still carries Dear ImGui's own copies of stb_truetype and
# stb_rect_pack (imstb_*.h), so the font atlas is built from those, as upstream does.
set(ORBWICK_IMGUI_SOURCE_DIR "${CMAKE_SOURCE_DIR}/build/imgui-src/imgui" CACHE PATH
    "Dear ImGui source tree (from scripts/fetch-imgui-source.sh)")
if(NOT EXISTS "${ORBWICK_IMGUI_SOURCE_DIR}/imgui.cpp")
    message(FATAL_ERROR "No Dear ImGui source in '${ORBWICK_IMGUI_SOURCE_DIR}': "
                        "run scripts/fetch-imgui-source.sh first")
endif()

add_library(imgui_source STATIC
    ${ORBWICK_IMGUI_SOURCE_DIR}/imgui.cpp
    ${ORBWICK_IMGUI_SOURCE_DIR}/imgui_draw.cpp
    ${ORBWICK_IMGUI_SOURCE_DIR}/imgui_widgets.cpp
    ${ORBWICK_IMGUI_SOURCE_DIR}/imgui_tables.cpp)
# Its own include folder, exactly as <imgui.h> is found on Linux.
target_include_directories(imgui_source SYSTEM PUBLIC ${ORBWICK_IMGUI_SOURCE_DIR})
# Not our code: its warnings are not ours to fix.
target_compile_options(imgui_source PRIVATE -w)
