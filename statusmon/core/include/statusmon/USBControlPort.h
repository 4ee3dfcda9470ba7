// The USB printer behind a spooler port name, its IEEE 1284 identification, and the power-save
// checks of a USB printer (vendor requests) and of a network printer (one SNMP value).
#pragma once

#include <memory>
#include <string>

#include "plat/usb.h"

// An open USB printer device; none when null.
using USBHandle = std::unique_ptr<plat::UsbDevice>;

// Codes of the USB open.
constexpr int kUsbOpenModel = 10;   // found, the identification names the model but not "EXT"
constexpr int kUsbOpenFailed = 20;  // not found, not opened, no identification, or neither text
constexpr int kUsbOpenControl = 30; // model and "EXT": the handle is handed back
constexpr int kUsbOpenExtOnly = 40; // "EXT" but not the model

// The attached printer whose port name ("USB%03d") is the whole given name, opened; null when none
// is or it does not open.
USBHandle OpenUsbPortDevice(const std::wstring& portName);
// The port's device, opened, with its identification read; null when either fails.
USBHandle OpenUsbPortWithId(const std::wstring& portName, std::wstring& id);
// A printer-class vendor request (the 3 input bytes) with a zeroed reply buffer of `length` bytes;
// true with the reply.
bool UsbVendorGet(plat::UsbDevice* device, std::uint8_t code, std::uint8_t high, std::uint8_t low,
                  std::size_t length, std::string& reply);

USBHandle GetUSBControlPortName(const std::wstring& model, const std::wstring& portName, int& code);
// As GetUSBControlPortName, once more after 500 ms when the first gives no handle.
USBHandle OpenUSBControlPortWithRetry(const std::wstring& model, const std::wstring& portName, int& code);
// The identification of an open device (255 bytes at most, up to the first zero); 1 or 0.
int GetDeviceID(plat::UsbDevice* device, std::wstring& text);
// 1 asleep, 0 awake or not supported, -1 the device did not open.
int isPowerSaveMode_USB(const std::wstring& model, const std::wstring& portName);
// 1 awake, 90 still asleep after the wait, 70 was not asleep, 50 no power-save support, -1 failure.
int WakeUpAndWaitOnUSB(const std::wstring& model, const std::wstring& portName);
// 1 asleep, 0 awake, -1 no answer or no value.
int isPowerSaveMode_Network(const std::wstring& address, const std::wstring& community);
// 1 when the needle occurs in the haystack (an empty needle in every non-empty haystack).
int ContainsText(const std::wstring& needle, const std::wstring& haystack);
