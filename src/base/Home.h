#pragma once
// The home folder holds what the program folder held: the user data folder
// "Data", the animation folder "animate" and the melody folder "melody", and
// the profile (settings) file. Chosen by --home, else TELVANA_HOME, else the
// XDG data location of the application.
#include <string>

namespace tw {

// Resolves the home folder from an explicit choice (may be empty) and creates
// it with its three folders. Returns the absolute path, or "" when it cannot
// be created.
std::string ResolveHome(const std::string& explicitDir);

// The folder last resolved (ResolveHome) or set.
const std::string& HomeDir();
void SetHomeDir(const std::string& dir);

std::string DataDir();      // HomeDir()/Data
std::string AnimateDir();   // HomeDir()/animate
std::string MelodyDir();    // HomeDir()/melody
std::string ProfilePath();  // HomeDir()/Telvanaworks.ini

}  // namespace tw
