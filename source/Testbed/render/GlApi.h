// The GL entry points the renderer uses: core-profile prototypes, resolved through libGL.
//
// GLVND's libGL exports every GL function as a dispatch stub that calls into whichever
// context is current on the thread, whether EGL or GLX made it, so no loader is needed.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
