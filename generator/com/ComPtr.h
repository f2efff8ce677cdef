#pragma once
// A minimal owning interface pointer: one reference, released on destruction.

#include <unknwn.h>

#include <utility>

namespace QRCodeGenerator::Com {

template <class T>
class TComPtr {
public:
    TComPtr() noexcept = default;
    // Takes a new reference to pointer (AddRef).
    explicit TComPtr(T* pointer) noexcept : FPointer(pointer) {
        if (FPointer) FPointer->AddRef();
    }
    TComPtr(const TComPtr& other) noexcept : TComPtr(other.FPointer) {}
    TComPtr(TComPtr&& other) noexcept : FPointer(std::exchange(other.FPointer, nullptr)) {}
    TComPtr& operator=(TComPtr other) noexcept {
        std::swap(FPointer, other.FPointer);
        return *this;
    }
    ~TComPtr() { Reset(); }

    void Reset() noexcept {
        if (T* old = std::exchange(FPointer, nullptr)) old->Release();
    }
    // For out parameters: releases the current reference and lends the slot.
    T** Receive() noexcept {
        Reset();
        return &FPointer;
    }
    T* Get() const noexcept { return FPointer; }
    T* operator->() const noexcept { return FPointer; }
    explicit operator bool() const noexcept { return FPointer != nullptr; }
    // Hands the reference to the caller.
    T* Detach() noexcept { return std::exchange(FPointer, nullptr); }

private:
    T* FPointer = nullptr;
};

} // namespace QRCodeGenerator::Com
