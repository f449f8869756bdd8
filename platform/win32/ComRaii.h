#pragma once
// Ownership of COM references, BSTRs and VARIANTs, so that every early return
// and every exception releases what the accessibility calls handed out.
#include "platform/win32/WinApi.h"

#include <utility>

namespace quorvel::win32 {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes over a reference that the caller already owns.
  static ComPtr Adopt(T* raw) {
    ComPtr p;
    p.ptr_ = raw;
    return p;
  }
  // Adds a reference of its own.
  static ComPtr Share(T* raw) {
    if (raw) raw->AddRef();
    return Adopt(raw);
  }
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr& other) : ptr_(other.ptr_) {
    if (ptr_) ptr_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }

  T* Get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  // For out parameters: releases what is held first.
  T** Receive() {
    Reset();
    return &ptr_;
  }
  void Reset() {
    if (ptr_) std::exchange(ptr_, nullptr)->Release();
  }

  template <class U>
  ComPtr<U> Query(REFIID iid) const {
    ComPtr<U> result;
    if (ptr_) ptr_->QueryInterface(iid, reinterpret_cast<void**>(result.Receive()));
    return result;
  }

 private:
  T* ptr_ = nullptr;
};

class Bstr {
 public:
  Bstr() = default;
  ~Bstr() { SysFreeString(value_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;

  BSTR* Receive() {
    SysFreeString(value_);
    value_ = nullptr;
    return &value_;
  }
  BSTR Get() const { return value_; }

 private:
  BSTR value_ = nullptr;
};

class VariantHolder {
 public:
  VariantHolder() { VariantInit(&value_); }
  ~VariantHolder() { VariantClear(&value_); }
  VariantHolder(const VariantHolder&) = delete;
  VariantHolder& operator=(const VariantHolder&) = delete;
  VariantHolder(VariantHolder&& other) noexcept : VariantHolder() { std::swap(value_, other.value_); }

  VARIANT* Receive() {
    VariantClear(&value_);
    return &value_;
  }
  VARIANT& Get() { return value_; }
  const VARIANT& Get() const { return value_; }

 private:
  VARIANT value_;
};

}  // namespace quorvel::win32
