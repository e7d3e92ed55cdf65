/*
 * Holds the one package array, which owns the packages, and the lookups over it by index and by
 * name. Searches are linear and compare names exactly, in package, file and function order, so the
 * first of several equal names wins.
 */
#include "extension/extension_package.h"

namespace {

std::vector<std::unique_ptr<CExtensionPackage>> g_packages;

}  // namespace

CExtensionFunction* CExtensionPackage::FindFunction(const char* wanted) const {
    // Functions whose name is absent in the data are stored with an empty one, so an empty wanted
    // name would match them.
    if (wanted == nullptr || wanted[0] == '\0') return nullptr;
    for (const std::unique_ptr<CExtensionFile>& file : files) {
        for (const std::unique_ptr<CExtensionFunction>& function : file->functions) {
            if (function->name == wanted) return function.get();
        }
    }
    return nullptr;
}

const CExtensionOption* CExtensionPackage::FindOption(const char* wanted) const {
    // Unlike in FindFunction, an empty name is looked up like any other.
    if (wanted == nullptr) return nullptr;
    for (const CExtensionOption& option : options) {
        if (option.name == wanted) return &option;
    }
    return nullptr;
}

CExtensionFile* CExtensionPackage::GetFile(int32_t index) const {
    if (index < 0 || index >= GetFileCount()) return nullptr;
    return files[static_cast<size_t>(index)].get();
}

int32_t Extension_GetPackageCount() {
    return static_cast<int32_t>(g_packages.size());
}

CExtensionPackage* Extension_GetPackage(int32_t index) {
    if (index < 0 || index >= Extension_GetPackageCount()) return nullptr;
    return g_packages[static_cast<size_t>(index)].get();
}

void Extension_SetPackages(std::vector<std::unique_ptr<CExtensionPackage>> packages) {
    // Destroys the old packages, so pointers got from Extension_GetPackage, or to their functions
    // and options, must not be kept across this call.
    g_packages = std::move(packages);
}

void Extension_ClearPackages() {
    g_packages.clear();
}

int32_t Extension_FindByName(const char* name) {
    if (name == nullptr || name[0] == '\0') return -1;
    for (int32_t i = 0; i < Extension_GetPackageCount(); ++i) {
        const CExtensionPackage* package = Extension_GetPackage(i);
        if (package != nullptr && package->name == name) return i;
    }
    return -1;
}

int32_t Extension_FindFunctionId(const char* name) {
    for (int32_t i = 0; i < Extension_GetPackageCount(); ++i) {
        const CExtensionPackage* package = Extension_GetPackage(i);
        if (package == nullptr) continue;
        if (const CExtensionFunction* function = package->FindFunction(name)) return function->id;
    }
    return -1;
}
