#pragma once
// The VM host's state: the loaded VM library's entry points, the options
// the VM is created with, the created VM, the files the standard streams go
// to and the class whose main is called.
#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

using CreateJavaVmFunction = jint(JNICALL*)(JavaVM**, void**, void*);
using GetDefaultJavaVmInitArgsFunction = jint(JNICALL*)(void*);

struct VmHost {
    CreateJavaVmFunction createJavaVm = nullptr;                          // the VM library's JNI_CreateJavaVM
    GetDefaultJavaVmInitArgsFunction getDefaultJavaVmInitArgs = nullptr;  // its JNI_GetDefaultJavaVMInitArgs
    JavaVM* javaVm = nullptr;                                             // the created VM
    JNIEnv* mainEnv = nullptr;              // the Java main thread's environment: only that thread uses it
    std::vector<std::string> vmOptions;     // in order, as the VM is created with them
    std::uint32_t mainThreadStackSize = 0;  // from "-Xss"; 0: none configured
    std::string outputFile;                 // "Output File", resolved: System.out goes there
    std::string errorFile;  // "Error File", resolved; the same text as outputFile when both name one file
    std::string mainClass;  // "/" for "."; from a manifest, UTF-8 as the manifest has it
    // With no main class set: the jar whose manifest names it, read once the VM exists.
    std::string mainClassJar;
    bool mainThrew = false;  // main ended by an uncaught exception
};
