// The word kernels of the big-number library for callers that keep fixed-size arrays of words (the
// elliptic-curve field arithmetic). Arrays are least significant word first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zantor::bnw {

// r[0..la) = a + b (la >= lb); returns the carry.
std::uint32_t add(std::uint32_t* r, const std::uint32_t* a, std::size_t la, const std::uint32_t* b, std::size_t lb);

// r[0..la) = a - b (la >= lb); returns the borrow.
std::uint32_t sub(std::uint32_t* r, const std::uint32_t* a, std::size_t la, const std::uint32_t* b, std::size_t lb);

// Compares two magnitudes.
int compare(const std::uint32_t* a, std::size_t la, const std::uint32_t* b, std::size_t lb);

// -m^-1 mod 2^32 of an odd word.
std::uint32_t neg_inverse(std::uint32_t m0);

// r = a b R^-1 mod m for n-word arrays below m; `work` has 4n + 2 words.
void mont_mul(std::uint32_t* r, const std::uint32_t* a, const std::uint32_t* b, const std::uint32_t* m, std::size_t n,
              std::uint32_t mprime, std::uint32_t* work);

} // namespace zantor::bnw
