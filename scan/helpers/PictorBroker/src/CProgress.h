// The steps of the script progress model: a plain step with a weight on its parent's 0..100 scale,
// a named instruction, a loop with its count and current iteration, and a function call.
#pragma once

#include <memory>
#include <string>

class CProgress {
public:
    explicit CProgress(double weight = 0) { SetWeight(weight); }
    virtual ~CProgress() = default;

    // The part of the weight that is done when the step itself is p percent done (p clamped to 0..100).
    virtual double GetShare(int p) const;
    virtual std::unique_ptr<CProgress> Clone() const { return std::make_unique<CProgress>(*this); }

    // The weight, clamped to 0..100.
    void SetWeight(double weight);
    double dWeight = 0;

protected:
    static int clampPercent(int p) { return p < 0 ? 0 : p > 100 ? 100 : p; }
};

class CProgress_Instr : public CProgress {
public:
    CProgress_Instr(std::wstring name, double weight) : CProgress(weight), strName(std::move(name)) {}
    std::unique_ptr<CProgress> Clone() const override { return std::make_unique<CProgress_Instr>(*this); }
    const std::wstring& GetName() const { return strName; }

    std::wstring strName;
};

class CProgress_Loop : public CProgress_Instr {
public:
    CProgress_Loop(std::wstring name, double weight, int count)
        : CProgress_Instr(std::move(name), weight), nCount(count)
    {
    }
    // The iterations done so far plus the current one's part; a loop of no iterations counts whole.
    double GetShare(int p) const override;
    std::unique_ptr<CProgress> Clone() const override { return std::make_unique<CProgress_Loop>(*this); }

    int nCount;
    int nIndex = 0;
};

class CProgress_Func : public CProgress_Instr {
public:
    using CProgress_Instr::CProgress_Instr;
    std::unique_ptr<CProgress> Clone() const override { return std::make_unique<CProgress_Func>(*this); }
};
