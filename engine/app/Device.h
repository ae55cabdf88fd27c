// Device: what the game asks of the phone or desktop it runs on (data folder, model, a stable
// device id, opening a web page, quitting, frame rate, clipboard), behind one interface so tests
// swap in a recording double and the Android side can replace the desktop one. Game thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class DeviceServices {
public:
    virtual ~DeviceServices() = default;

    virtual std::string PersistentDataPath() = 0;  // Folder for player data; exists after the call.
    virtual std::string DeviceModel() = 0;         // For support and analytics, e.g. "LENOVO 20XW".
    virtual std::string OperatingSystem() = 0;     // E.g. "Linux 6.1 x86_64".
    // 32 lower-case hex digits, the same on every run on this device (until its data is wiped).
    virtual std::string DeviceUniqueId() = 0;
    // Hands an http(s) URL to the browser, or a file:// URL of a file inside the resources folder
    // (the resourcesDir setting; our own pages); anything else is refused with a warning. True
    // when handed over (not when the page loaded).
    virtual bool OpenURL(const std::string& url) = 0;
    virtual std::string NewGuid() = 0;  // Random UUID v4, "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx".

    virtual void SetClipboard(const std::string& text) = 0;
    virtual std::string GetClipboard() = 0;

    // Plain state the frame loop and input read; a double overrides these only to record calls.
    virtual void Quit() { quitRequested_ = true; }  // The frame loop stops after this frame.
    virtual bool QuitRequested() const { return quitRequested_; }
    virtual void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }  // <= 0: as fast as vsync.
    virtual int TargetFrameRate() const { return targetFrameRate_; }      // 60 until set.
    virtual void SetMultiTouchEnabled(bool enabled) { multiTouchEnabled_ = enabled; }
    virtual bool MultiTouchEnabled() const { return multiTouchEnabled_; }  // True until set.

private:
    bool quitRequested_ = false;
    int targetFrameRate_ = 60;
    bool multiTouchEnabled_ = true;
};

struct DesktopDeviceDef {
    std::string dataDir;                   // Empty: the dataDir setting, read on each call.
    std::string openCommand = "xdg-open";  // Found on PATH; run with the URL as its one argument.
};

// Linux desktop: uname and DMI for the model, a "device-id" file in the data folder, xdg-open.
class DesktopDevice final : public DeviceServices {
public:
    explicit DesktopDevice(DesktopDeviceDef def = {});
    ~DesktopDevice() override;  // Reaps openers that have exited; running ones are left to init.

    std::string PersistentDataPath() override;
    std::string DeviceModel() override;
    std::string OperatingSystem() override;
    std::string DeviceUniqueId() override;
    bool OpenURL(const std::string& url) override;
    std::string NewGuid() override;
    void SetClipboard(const std::string& text) override { clipboard_ = text; }  // In memory for now.
    std::string GetClipboard() override { return clipboard_; }

private:
    void ReapOpeners();

    DesktopDeviceDef def_;
    std::string uniqueId_;  // Cached after the first read of the id file.
    std::string clipboard_;
    std::vector<int> openerPids_;  // Spawned openers not yet waited for.
};

// "file://" and the absolute path, percent-encoded but for the path's separators and the
// unreserved characters, so the URL names the path exactly.
std::string FileUrl(std::string_view absolutePath);

class Device {
public:
    // The services in use: a DesktopDevice until Set. Valid until the next Set.
    static DeviceServices& Get();
    // Replaces the services (tests: a recording double); nullptr goes back to a new DesktopDevice.
    static void Set(std::unique_ptr<DeviceServices> services);
};

}  // namespace eng
