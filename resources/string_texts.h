#pragma once
// The texts of the string table, in one place for the resource script and
// for the host tests' stand-in of the string table.

#define TEXT_202 "Windows exception: %s (errno = %d).\n"
#define TEXT_203 "JNI exception: %s\nReason: %s.\n"
#define TEXT_204 "COM error: %s (errno = %d).\n"
#define TEXT_205 "JNI exception: %s.\n"
// 206 and 207: "Please  download" with two blanks is the dialog's text exactly
// as it has to read, not a slip to correct.
#define TEXT_206                                                                                                   \
    "The Java Runtime Environment (JRE) was not found. Please  download and install a JRE with a server JVM (%s) " \
    "from:"
#define TEXT_207 "The Java Runtime Environment (JRE) was not found. Please  download and install a JRE (%s) from:"
#define TEXT_208 "failed to get the module path"
#define TEXT_209 "Java Class Path was not specified in INI file."
#define TEXT_210 "Main class was not specified in INI file."
#define TEXT_211 "Failed to load Main Class: %s.\n"
#define TEXT_212 "cannot find CreateJavaVM JNI"
#define TEXT_213 "failed to create the Java VM"
#define TEXT_214 "Browse for JRE folder"
#define TEXT_215 "Could not find the main class %s.\n"
#define TEXT_216 "No main method found in specified class.\n"
#define TEXT_217 "latest version"
#define TEXT_218 "maximum version %s"
#define TEXT_219 "minimum version %s"
#define TEXT_220 "version %s is required"
#define TEXT_221 "version between %s and %s"
#define TEXT_222 "Failed to load Java VM library: %s (errno = %d).\n"
#define TEXT_223 "failed to initialize"
#define TEXT_224 "failed to initialize module"
#define TEXT_225 "unknown"
#define TEXT_226 "thread detached from VM"
#define TEXT_227 "JNI version error"
#define TEXT_228 "not enough memory"
#define TEXT_229 "VM already created"
#define TEXT_230 "invalid arguments"
#define TEXT_232 "Java runtimes were found, but they are %s; this application needs a %s Java runtime."
#define TEXT_233 "https://www.java.com/download/"
#define TEXT_234 "That folder holds no Java VM (no jvm.dll)."
#define TEXT_235 "That folder holds no server VM (bin\\server)."
#define TEXT_236 "Its jvm.dll is for the other architecture."
