/*
 * Makes Irrlicht's console device with the software renderer, its text output going to a
 * discarding stream and the process's SIGINT, SIGTERM and SIGABRT handlers restored once creation
 * returns.
 */
#include "SoftwareDevice.h"

#include <csignal>
#include <iterator>

namespace nq {

IrrRef<irr::IrrlichtDevice> MakeSoftwareDevice(irr::SIrrlichtCreationParameters params,
                                               TextSink& sink) {
    sink.reset(std::fopen("/dev/null", "we"));
    if (!sink)
        return {};
    params.DeviceType = irr::EIDT_CONSOLE;
    params.DriverType = irr::video::EDT_BURNINGSVIDEO;
    params.WindowId = sink.get();
    constexpr int kSignals[] = {SIGINT, SIGTERM, SIGABRT};
    struct sigaction kept[std::size(kSignals)];
    // Each handler is read before the device exists, so the loop below writes back whatever the
    // process had, replacing anything createDeviceEx installed.
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], nullptr, &kept[i]);
    auto device = IrrRef<irr::IrrlichtDevice>::Adopt(irr::createDeviceEx(params));
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &kept[i], nullptr);
    return device;
}

} // namespace nq
