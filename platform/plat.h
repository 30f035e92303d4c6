// Platform layer: the only code that talks to SDL. Window, GL context, events,
// key states, clock, message boxes, display mode and data-path resolution.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct PlatWindow;     // one program window
struct PlatGLContext;  // one OpenGL context on a window

// ---- start-up ---------------------------------------------------------------
// Starts the video and event services. 0 on success, -1 when they cannot start.
int PlatInit();
// Closes every window and stops the services started by PlatInit.
void PlatShutdown();

// ---- windows ----------------------------------------------------------------
enum PlatWindowStyle {
    PLAT_WINDOW_POPUP = 0,   // no frame (the fullscreen build)
    PLAT_WINDOW_FRAMED = 1,  // framed and resizable (the windowed build)
};
// Creates a hidden window whose client area is width x height, ready for GL.
PlatWindow* PlatCreateWindow(const char* title, int style, int width, int height);
void PlatDestroyWindow(PlatWindow* w);
void PlatShowWindow(PlatWindow* w);
// Moves the window and sets its client size.
void PlatMoveWindow(PlatWindow* w, int x, int y, int width, int height);
void PlatGetDesktopSize(int* width, int* height);
// Drawable size in pixels.
void PlatGetClientSize(PlatWindow* w, int* width, int* height);
// Outer size: client size plus the frame the window manager reports.
void PlatGetWindowSize(PlatWindow* w, int* width, int* height);
// Switches the display to width x height with the window covering it.
int PlatSetDisplayMode(PlatWindow* w, int width, int height);
// Leaves the display mode set by PlatSetDisplayMode.
void PlatRestoreDisplay(PlatWindow* w);
void PlatShowCursor(bool show);

// ---- OpenGL -------------------------------------------------------------------
// Compatibility context, RGB 8 bits each, no alpha, depth 24 or better, double
// buffered, no vsync; made current on the calling thread. Null on failure.
PlatGLContext* PlatGLCreateContext(PlatWindow* w);
void PlatGLDeleteContext(PlatGLContext* c);
void PlatGLSwap(PlatWindow* w);

// ---- events -------------------------------------------------------------------
enum PlatEventType {
    PLAT_EV_NONE = 0,
    PLAT_EV_KEYDOWN,  // key: virtual-key code; repeat: 1 for auto-repeat
    PLAT_EV_KEYUP,    // key: virtual-key code
    PLAT_EV_SIZE,     // width, height: the new client size
    PLAT_EV_CLOSE,    // the user or the window manager asks to close the window
    PLAT_EV_QUIT,     // PlatPostQuit was called; code: its exit code
    PLAT_EV_MOVIE,    // a movie player on window has events waiting (PlatMoviePollEvent)
};
struct PlatEvent {
    int type;
    PlatWindow* window;
    int key;
    int repeat;
    int width, height;
    int code;
};
// Takes one waiting event off the queue, updating the key and focus states on
// the way. False when nothing is waiting. Events of no interest to the program
// are consumed and reported as PLAT_EV_NONE.
bool PlatPeekEvent(PlatEvent* ev);
// Queues a PLAT_EV_QUIT behind the events already waiting.
void PlatPostQuit(int code);
// Called at the start of every PlatPeekEvent; tests use it to push input at
// chosen moments of a running loop. Null removes it.
void PlatSetPumpHook(void (*hook)(void* user), void* user);

// ---- keyboard -----------------------------------------------------------------
// Virtual-key codes keep the Windows numbering the key bindings use.
enum {
    PLAT_VK_BACK = 8, PLAT_VK_TAB = 9, PLAT_VK_RETURN = 13, PLAT_VK_SHIFT = 16,
    PLAT_VK_CONTROL = 17, PLAT_VK_MENU = 18, PLAT_VK_ESCAPE = 27, PLAT_VK_SPACE = 32,
    PLAT_VK_LEFT = 37, PLAT_VK_UP = 38, PLAT_VK_RIGHT = 39, PLAT_VK_DOWN = 40,
    PLAT_VK_F1 = 112, PLAT_VK_F2 = 113, PLAT_VK_F12 = 123,
};
// Virtual-key code for an SDL keycode, 0 for keys the game has no code for.
int PlatKeyFromSdl(int sdlKeycode);
// SDL keycode for a virtual-key code (tests use it to push key events), 0 if none.
int PlatSdlFromKey(int vk);
// True while the key is down, as of the events taken so far.
bool PlatKeyDown(int vk);
// True while the window has input focus.
bool PlatHasFocus(PlatWindow* w);
// Pushes key and window events into the queue as the window system would.
void PlatPushKey(PlatWindow* w, int vk, bool down, bool repeat = false);
void PlatPushFocus(PlatWindow* w, bool gained);
void PlatPushResize(PlatWindow* w, int width, int height);
void PlatPushClose(PlatWindow* w);

// ---- clock --------------------------------------------------------------------
// Milliseconds, wrapping at 2^32.
uint32_t PlatGetTicks();
// Waits about ms milliseconds (0: just yields). On the manual clock it advances
// the clock by max(ms, 1) instead, so wait loops finish.
void PlatIdle(uint32_t ms);
// Manual clock for tests: while on, PlatGetTicks answers the set value.
void PlatUseManualClock(bool on, uint32_t start = 0);
void PlatAdvanceClock(uint32_t ms);

// ---- message boxes ------------------------------------------------------------
// Modal box with an OK button. Texts are UTF-8.
void PlatMessageBox(const char* text, const char* caption);
struct PlatMessage {
    std::string text, caption;
};
// While recording, boxes are kept instead of shown.
void PlatRecordMessageBoxes(bool on);
const std::vector<PlatMessage>& PlatRecordedMessageBoxes();
void PlatClearRecordedMessageBoxes();

// ---- files --------------------------------------------------------------------
// Resolves a data-file path written the game's way ("DATA\TEX\a.tex",
// ".\Data\tex\a.tex"): backslashes become slashes, "." components and doubled
// separators go, and each component that exists is matched case-insensitively;
// the rest is kept as written. Two spellings of one existing file resolve alike.
std::string PlatResolvePath(const char* path);
// fopen of the resolved path. Null for a null or empty path.
FILE* PlatOpenFile(const char* path, const char* mode);
// Writes the bytes to a temporary file beside the resolved path, then renames
// it into place, so a failed write leaves the old file. True on success.
bool PlatWriteFileAtomic(const char* path, const void* data, size_t size);
// Reads a whole file. False when it does not open or cannot be read.
bool PlatReadFile(const char* path, std::vector<unsigned char>* out);

// ---- sound --------------------------------------------------------------------
// One output device fed by the layer's own mixer. Each sound is converted once
// to the device's sample format and channels and keeps its own rate; the mixer
// steps through it at rate / device rate. Volumes and pans are attenuations in
// hundredths of a decibel (gain 10^(att / 2000); -10000 and below is silence).
struct PlatSound;  // one loaded sound

// Starts the audio service and opens the default device at rate, channels
// (1, 2) and bits (8 unsigned, 16 signed). 0, or -1 when no device opens or
// the mixer is already open.
int PlatAudioOpen(int rate, int channels, int bits);
// Closes the device and destroys the sounds still loaded.
void PlatAudioClose();
bool PlatAudioIsOpen();
// True while a real device (not the manual mix) is fed.
bool PlatAudioHasDevice();
// Master attenuation, 0 at open.
void PlatAudioSetMasterVolume(int att);
int PlatAudioGetMasterVolume();
// PCM frames as a file holds them (8-bit unsigned or 16-bit signed little
// endian, interleaved). Null without a mixer or for a layout it cannot play.
PlatSound* PlatSoundCreate(const void* data, size_t bytes, int rate, int channels, int bits);
void PlatSoundDestroy(PlatSound* s);
// Plays from the current position, once or looping.
void PlatSoundPlay(PlatSound* s, bool loop);
// Stops, keeping the position.
void PlatSoundStop(PlatSound* s);
// Position in the sound's own frames.
void PlatSoundSetPosition(PlatSound* s, uint32_t frame);
void PlatSoundSetVolume(PlatSound* s, int att);
// Negative attenuates the right side, positive the left.
void PlatSoundSetPan(PlatSound* s, int pan);
void PlatSoundSetFrequency(PlatSound* s, int hz);
// Test hooks. While the manual mix is on, PlatAudioOpen opens no device and
// only PlatAudioRender advances the sounds.
void PlatAudioUseManualMix(bool on);
// Mixes frames device frames into out in the device's format, as the device
// would hear them.
void PlatAudioRender(void* out, int frames);

// ---- joysticks ----------------------------------------------------------------
// The game's joystick service: attached devices in SDL's order, each read as
// four axes in ranges set per axis (dead zone and saturation applied as the
// game expects of it), the first hat as a POV reading and 32 buttons.
struct PlatJoystick;  // one opened device

// One read of a device.
struct PlatJoyRaw {
    int32_t axis[4];      // x, y, z, rz, each within its range
    uint32_t pov;         // first hat, hundredths of a degree clockwise from up; 0xFFFFFFFF centred
    uint8_t buttons[32];  // 0x80 while down
};
struct PlatJoyCaps {
    bool gameController;  // SDL knows it as a game controller
    bool hasHat;
    bool forceFeedback;  // effects through SDL's haptic service
};
// Attached devices; starts the joystick services on first use.
int PlatJoyCount();
// Opens attached device i (0 <= i < PlatJoyCount()). Null when it cannot open.
PlatJoystick* PlatJoyOpen(int i);
void PlatJoyClose(PlatJoystick* j);
void PlatJoyGetCaps(PlatJoystick* j, PlatJoyCaps* caps);
// Axis 0..3. The range starts as 0..65535, the dead zone at 0 and the
// saturation at 10000 (both in hundredths of a percent of the half range).
int PlatJoySetRange(PlatJoystick* j, int axis, int lo, int hi);
int PlatJoySetDeadZone(PlatJoystick* j, int axis, int deadZone);
int PlatJoySetSaturation(PlatJoystick* j, int axis, int saturation);
// 0 while the device is attached; a device that went away is reopened by its
// GUID once it is back. -1 while it is gone.
int PlatJoyAcquire(PlatJoystick* j);
// Takes in what the devices reported since the last poll.
void PlatJoyPoll();
// 0, or -1 when the device is gone (out is then left as it was).
int PlatJoyRead(PlatJoystick* j, PlatJoyRaw* out);
// A raw axis value (-32768..32767) through dead zone and saturation
// (0..10000 each) into lo..hi; the centre reads lo + (hi - lo + 1) / 2.
int PlatJoyMapAxis(int raw, int lo, int hi, int deadZone, int saturation);

// Force-feedback effects. Levels in hundredths of a percent, times in microseconds.
enum PlatJoyEffectKind {
    PLAT_FX_CONSTANT = 1, PLAT_FX_RAMP, PLAT_FX_SQUARE, PLAT_FX_SINE, PLAT_FX_TRIANGLE,
    PLAT_FX_SAW_UP, PLAT_FX_SAW_DOWN, PLAT_FX_CUSTOM,
};
struct PlatJoyEffect {
    int kind;
    uint32_t durationUs;  // 0xFFFFFFFF: until stopped
    uint32_t direction;   // hundredths of a degree clockwise from up
    int32_t levelA;       // constant level, ramp start or periodic magnitude
    int32_t levelB;       // ramp end
    uint32_t periodUs;    // periodic kinds
    uint32_t attackLevel, attackTimeUs, fadeLevel, fadeTimeUs;
    uint32_t samplePeriodUs;  // custom kind
    uint32_t sampleCount;
    const int32_t* samples;
};
// An effect id, or -1 when the device or SDL cannot play that kind.
int PlatJoyCreateEffect(PlatJoystick* j, const PlatJoyEffect* e);
int PlatJoyUpdateEffect(PlatJoystick* j, int effect, const PlatJoyEffect* e);
int PlatJoyStartEffect(PlatJoystick* j, int effect);  // one iteration
int PlatJoyStopEffect(PlatJoystick* j, int effect);
void PlatJoyDestroyEffect(PlatJoystick* j, int effect);

// Test hooks: SDL virtual devices. Game-controller inputs are named below;
// a plain joystick's are its raw indices.
enum {
    PLAT_PAD_A, PLAT_PAD_B, PLAT_PAD_X, PLAT_PAD_Y, PLAT_PAD_BACK, PLAT_PAD_START,
    PLAT_PAD_LEFTSHOULDER, PLAT_PAD_RIGHTSHOULDER, PLAT_PAD_DPUP, PLAT_PAD_DPDOWN,
    PLAT_PAD_DPLEFT, PLAT_PAD_DPRIGHT,
};
enum {
    PLAT_PAD_LEFTX, PLAT_PAD_LEFTY, PLAT_PAD_RIGHTX, PLAT_PAD_RIGHTY, PLAT_PAD_LEFTTRIGGER,
    PLAT_PAD_RIGHTTRIGGER,
};
// Attaches a virtual device; returns an id for the calls below, -1 on failure.
int PlatTestAttachJoystick(bool gameController, int axes, int buttons, int hats);
void PlatTestDetachJoystick(int id);
// Sticks -32768..32767, triggers 0..32767.
void PlatTestSetJoyAxis(int id, int axis, int value);
void PlatTestSetJoyButton(int id, int button, bool down);
// POV in hundredths of a degree (multiples of 4500), 0xFFFFFFFF centred.
void PlatTestSetJoyHat(int id, int hat, uint32_t pov);

// ---- operating system -----------------------------------------------------------
// The running system's version as the version record wants it: release numbers
// from uname (major.minor.build of the kernel release), platform id 2 and a
// text of the system name and version, at most 127 characters, zero-filled.
struct PlatOsVersion {
    uint32_t major, minor, build;
    uint32_t platformId;
    char text[128];
};
// False (and *out zeroed) when the system does not answer.
bool PlatGetOsVersion(PlatOsVersion* out);

// ---- movies -------------------------------------------------------------------
// A movie player in a child window covering a window's client area, on X11
// only: with no X11 window behind the program's window (offscreen, Wayland)
// none can be made. While events wait, a PLAT_EV_MOVIE comes through the event
// queue.
struct PlatMovie;

enum {
    PLAT_MOVIE_EV_NONE = -1,     // nothing waiting
    PLAT_MOVIE_EV_OTHER = 0,     // an event of no interest
    PLAT_MOVIE_EV_COMPLETE = 1,  // the file played to its end
    PLAT_MOVIE_EV_ERROR = 3,     // playback ended on an error (a file that does not open)
};
// Builds a paused player for the file. A file that does not open still gives
// a player; it ends with PLAT_MOVIE_EV_ERROR. Null when no player can be made.
PlatMovie* PlatMovieCreate(PlatWindow* w, const char* path);
// Hides the child window, then stops and frees the player and the window.
void PlatMovieDestroy(PlatMovie* m);
void PlatMoviePlay(PlatMovie* m);
// Sizes the child window to the client area.
void PlatMovieFit(PlatMovie* m);
// Takes one waiting event without blocking.
int PlatMoviePollEvent(PlatMovie* m);
// Test hook: the player's video and audio outputs ("x11", "null"); null or
// empty keeps the player's default.
void PlatMovieSetOutputs(const char* video, const char* audio);
