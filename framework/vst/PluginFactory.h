#pragma once
// The class factory of a plug-in module: factory information plus a list of
// classes, each with its PClassInfo2, a create function and a context.
// Answers IPluginFactory, IPluginFactory2 and IPluginFactory3; the unicode
// class info is the ASCII info widened to UTF-16.

#include <atomic>
#include <vector>

#include "pluginterfaces/base/ipluginbase.h"

namespace lumipane::vst {

class PluginFactory : public Steinberg::IPluginFactory3 {
  public:
    // Returns a new object holding one reference, or null.
    using CreateFunction = Steinberg::FUnknown* (*)(void* context);

    explicit PluginFactory(const Steinberg::PFactoryInfo& info);
    virtual ~PluginFactory();
    PluginFactory(const PluginFactory&) = delete;
    PluginFactory& operator=(const PluginFactory&) = delete;

    // Appends a class; a null create function is refused.
    bool registerClass(const Steinberg::PClassInfo2& info, CreateFunction create,
                       void* context = nullptr);

    // Adds a reference unless the count has already reached zero (the factory
    // is then being destroyed on some thread); false in that case.
    bool addRefIfAlive();

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IPluginFactory
    Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
    Steinberg::int32 PLUGIN_API countClasses() override;
    Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index,
                                               Steinberg::PClassInfo* info) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid,
                                                 void** obj) override;
    // IPluginFactory2
    Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index,
                                                Steinberg::PClassInfo2* info) override;
    // IPluginFactory3
    Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index,
                                                      Steinberg::PClassInfoW* info) override;
    Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) override;

  private:
    struct ClassEntry {
        Steinberg::PClassInfo2 info;
        CreateFunction create;
        void* context;
    };
    const ClassEntry* findClass(Steinberg::int32 index) const;

    Steinberg::PFactoryInfo factoryInfo;
    std::vector<ClassEntry> classes;
    std::atomic<Steinberg::uint32> refCount{1};
};

} // namespace lumipane::vst
