// OrvoAppBase.h - the application object every subsystem reaches through gAppBase.
// The class grows by concern; each section below belongs to one area of the framework.
#pragma once

namespace Orvo {

class OrvoAppBase {
public:
    OrvoAppBase();
    virtual ~OrvoAppBase();

    OrvoAppBase(const OrvoAppBase&) = delete;
    OrvoAppBase& operator=(const OrvoAppBase&) = delete;

    // --- Settings, registry, command line, message boxes, cursors, clipboard

    // --- Images, drawing and display services

    // --- Sound and music

    // --- Widgets and input
};

// The one application object; null until it is constructed (and in tests that run the
// framework's classes without an application).
extern OrvoAppBase* gAppBase;

}  // namespace Orvo
