// Start-up of the terminal's home folder and configuration: the folders beside the program, the
// log folder, the configuration path set, the installed versions,
// the edition with its product title and the service telephone.
//
//   folders: <home>cache, cache\market, cache\minute, data, log, update, config
//   <home>config\vexotrader.conf   system configuration ([remote], [proxy], [setting]), owner-only
//   <home>config\qorurl.conf       link addresses of edition 3
//   <home>config\openapi.license   the open-API account
//   <home>update\version.cache     installed versions (version_files.h)
//
// All of it runs on the UI thread before any other thread of the terminal starts.
#pragma once

#include <string>

// Runs the start-up steps that prepare `home` (the program's folder, ending with '/'), in order:
// makes it the current folder; creates the seven folders (an existing one is fine, a failure is
// not reported); points the daily log at home\log; fills __main_home__, __iniSysConfig__
// ("<home>config\<program name>.conf"), _linkConfigPath and __openApiAccountConfig__; sets
// __vexo_app_type__ to 3; reads the installed versions; restricts the system configuration file to its owner; reads the edition
// ([remote] usertype, 0 to 6; another value is logged and taken as 0) and [remote] servicephone;
// builds _productTitle. `program_name` is the executable's name without extension.
// False only when the home path does not fit the 260-character path globals.
bool InitTerminalHome(const std::u16string& home, const std::u16string& program_name);

// The folder of the running executable, ending with '/', and its file name without extension.
std::u16string ProgramFolder();
std::u16string ProgramName();

// Makes the file readable and writable by its owner only (mode 0600), creating it empty when it
// does not exist. Used for the system configuration file, which holds the enciphered proxy
// password. False (logged) when that fails.
bool RestrictToOwner(const char16_t* path);

