// WindowTestSupport.h - a window whose procedure records what it receives, and helpers
// that feed synthetic SDL events to the message pump.
#pragma once

#include <SDL2/SDL.h>

#include <vector>

#include "platform/Input.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

struct RecordedMessage {
    win32::HWND window;
    win32::UINT message;
    win32::WPARAM wParam;
    win32::LPARAM lParam;
};

// Every message any recording window's procedure received, in order.
std::vector<RecordedMessage>& Received();
win32::LRESULT CALLBACK_RecordingProc(win32::HWND window, win32::UINT message, win32::WPARAM wParam,
                                      win32::LPARAM lParam);

// Registers the recording class ("RecordingWindow", with double clicks) once and makes a
// visible, active window of the given client size.
win32::HWND MakeRecordingWindow(int width = 320, int height = 200, win32::UINT classStyle = win32::CS_DBLCLKS);

uint32_t SdlIdOf(win32::HWND window);
void PushKey(win32::HWND window, SDL_Keycode key, SDL_Scancode scancode, Uint16 mod, bool down,
             bool repeat = false);
void PushText(win32::HWND window, const char* utf8);
void PushButton(win32::HWND window, Uint8 button, bool down, int clicks, int x, int y);
void PushMotion(win32::HWND window, int x, int y);
void PushWheel(win32::HWND window, int steps);

// Takes every waiting message (TranslateMessage applied) without dispatching.
std::vector<win32::MSG> DrainQueue();
