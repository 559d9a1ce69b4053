// Model checks of stateful objects: sequences of operations drawn at random from a table of an
// object's public operations are applied to the real object and to a plain model of what it must
// hold, and the two are compared after every step. A failing sequence is cut down to its shortest
// failing form (steps dropped while it still fails the same way, then arguments made smaller) and
// printed as lines of C++ ready to paste into the unit's test.
//
// An object is one file in this folder (see docs/design/modelcheck.md):
//
//   class TMySubject : public modelcheck::TSubject {   // the real object and its model
//    public:
//     std::vector<std::string> Observe() override;   // what the object shows, "name: value" lines
//     std::vector<std::string> Expected() override;  // what the model says it must show
//   };
//   const modelcheck::TRegistration kMine{modelcheck::MakeCheck<TMySubject>("mine", 300, 40, "TMine obj;", {
//       {"Add", 3, {5}, [](TMySubject& S, const modelcheck::TArgs& A) { ... }, [](const modelcheck::TArgs& A)
//       {
//          return "obj.Add(" + std::to_string(A[0]) + ");"; }},
//       ...})};
//
// An operation is drawn in every state, also where it must be refused: its Apply asks the model
// what must happen and runs the real operation through MustDo or MustRefuse (a refused step must
// raise and leave what Observe shows as it was). Arguments are numbers below each operation's
// limits, drawn when the sequence is made, so that a step means the same whatever precedes it;
// Apply and Print turn them into values.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace modelcheck {

/// The generator of sequences: splitmix64, so that a seed gives the same sequence on every machine
/// and with every standard library.
class TRandom {
 public:
  explicit TRandom(uint64_t ASeed) : FState(ASeed) {}
  uint64_t Next() noexcept;
  /// A number in [0, ALimit) (0 for ALimit <= 1).
  int Below(int ALimit) noexcept;
  /// True in APercent of the draws.
  bool Chance(int APercent) noexcept { return Below(100) < APercent; }

 private:
  uint64_t FState;
};

/// A check that failed. Kind names what differed (a sequence is cut down while it fails with the same
/// Kind), Detail shows the values.
struct TFailure {
  std::string Kind;
  std::string Detail;
};

/// Raised by a check that fails; the runner reports it with the step it happened in.
class EMismatch : public std::runtime_error {
 public:
  explicit EMismatch(TFailure AFailure) : std::runtime_error(AFailure.Kind), Failure(std::move(AFailure)) {}
  TFailure Failure;
};

[[noreturn]] void Mismatch(const std::string& AKind, const std::string& ADetail);

/// The class name of an exception (the class library's own name for its exceptions).
std::string ExceptionName(const std::exception& AError);

/// Compares what the model expects with what the object shows.
template <class T>
void Check(const std::string& AWhat, const T& AExpected, const T& AActual) {
  if (AExpected == AActual) return;
  std::ostringstream s;
  s << "expected " << AExpected << ", got " << AActual;
  Mismatch(AWhat, s.str());
}

/// The arguments of one step.
using TArgs = std::vector<int>;

/// One step of a sequence: the operation's place in the table and its arguments.
struct TStep {
  size_t Op = 0;
  TArgs Args;
};
using TSequence = std::vector<TStep>;

/// The real object and its model for one run of a sequence: made fresh for every run.
class TSubject {
 public:
  virtual ~TSubject() = default;
  /// What the real object shows, one "name: value" line each, read without changing it.
  virtual std::vector<std::string> Observe() = 0;
  /// What the model says the object must show, the same lines in the same order.
  virtual std::vector<std::string> Expected() = 0;
  /// Runs after the last step for checks that would disturb the sequence (a walk over every
  /// record); nothing here.
  virtual void Finish() {}

  /// Runs AAction, which the model says must succeed: an exception is a failure.
  void MustDo(const std::function<void()>& AAction);
  /// Runs AAction, which the model says must be refused: it must raise, and what Observe shows must
  /// stay as it was.
  void MustRefuse(const std::function<void()>& AAction);
  /// As MustRefuse, for a refusal that comes after a step the model has taken as well (a pending
  /// record posted before a move that is then refused): what Observe shows is compared with the
  /// model, not with what it was.
  void MustRefuseAfterModel(const std::function<void()>& AAction);
  /// MustRefuse when ARefuse, else MustDo.
  void Attempt(bool ARefuse, const std::function<void()>& AAction) {
    if (ARefuse)
      MustRefuse(AAction);
    else
      MustDo(AAction);
  }

  /// Compares Observe with Expected line by line; the first line that differs fails, named by the
  /// text before its ":".
  void Compare();
  /// Whether the last step ran a refused operation (the printed sequence marks it).
  bool Refused() const noexcept { return FRefused; }
  void ClearRefused() noexcept { FRefused = false; }

 private:
  bool FRefused = false;
};

/// One operation of an object's table.
template <class TSubjectType>
struct TOperation {
  std::string Name;
  /// How often it is drawn, against the weights of the others.
  int Weight = 1;
  /// Each argument is drawn in [0, limit).
  std::vector<int> ArgLimits;
  /// Applies the step to the real object and the model.
  std::function<void(TSubjectType&, const TArgs&)> Apply;
  /// The step as C++ for a test (one statement or several; the runner wraps a refused one in
  /// EXPECT_ANY_THROW).
  std::function<std::string(const TArgs&)> Print;
};

/// What a run of a sequence gave.
struct TOutcome {
  std::optional<TFailure> Failure;
  /// The step the failure came in (the sequence's size when it came at the end).
  size_t FailedStep = 0;
  /// Per step: whether its operation was refused.
  std::vector<bool> Refused;
};

/// An object's model check, as the runner sees it.
class TObjectCheck {
 public:
  virtual ~TObjectCheck() = default;
  /// The name on the command line and in the ctest entry.
  virtual const std::string& Name() const = 0;
  /// The seeds 1 .. ReplaySeeds make the replay that runs with the tests.
  virtual int ReplaySeeds() const = 0;
  /// The steps of a drawn sequence (at most).
  virtual int Steps() const = 0;
  /// The C++ a printed sequence starts with (the object made as the subject makes it).
  virtual const std::string& Preamble() const = 0;
  /// Draws a sequence of at most ASteps steps.
  virtual TSequence Draw(TRandom& ARandom, int ASteps) const = 0;
  /// Runs ASequence on a fresh subject.
  virtual TOutcome Run(const TSequence& ASequence) const = 0;
  /// The name of a step's operation.
  virtual std::string OpName(const TStep& AStep) const = 0;
  /// A step as C++.
  virtual std::string Print(const TStep& AStep) const = 0;
  /// The limits of a step's arguments.
  virtual const std::vector<int>& ArgLimits(const TStep& AStep) const = 0;
};

template <class TSubjectType>
class TModelCheck : public TObjectCheck {
 public:
  TModelCheck(std::string AName, int AReplaySeeds, int ASteps, std::string APreamble,
              std::vector<TOperation<TSubjectType>> AOperations)
      : FName(std::move(AName)),
        FReplaySeeds(AReplaySeeds),
        FSteps(ASteps),
        FPreamble(std::move(APreamble)),
        FOperations(std::move(AOperations)) {
    for (const auto& op : FOperations) FTotalWeight += op.Weight;
  }
  const std::string& Name() const override { return FName; }
  int ReplaySeeds() const override { return FReplaySeeds; }
  int Steps() const override { return FSteps; }
  const std::string& Preamble() const override { return FPreamble; }
  TSequence Draw(TRandom& ARandom, int ASteps) const override {
    TSequence s;
    const int n = 1 + ARandom.Below(ASteps);
    for (int i = 0; i < n; ++i) {
      int w = ARandom.Below(FTotalWeight);
      size_t op = 0;
      while (w >= FOperations[op].Weight) w -= FOperations[op++].Weight;
      TStep step{op, {}};
      for (int limit : FOperations[op].ArgLimits) step.Args.push_back(ARandom.Below(limit));
      s.push_back(std::move(step));
    }
    return s;
  }
  TOutcome Run(const TSequence& ASequence) const override {
    TOutcome outcome;
    std::unique_ptr<TSubjectType> subject;
    size_t i = 0;
    try {
      subject = std::make_unique<TSubjectType>();
      subject->Compare();
      for (; i < ASequence.size(); ++i) {
        const TStep& step = ASequence[i];
        subject->ClearRefused();
        const auto& op = FOperations[step.Op];
        outcome.Refused.push_back(false);
        op.Apply(*subject, step.Args);
        outcome.Refused.back() = subject->Refused();
        subject->Compare();
      }
      subject->Finish();
      subject.reset();
    } catch (const EMismatch& e) {
      outcome.Failure = e.Failure;
    } catch (const std::exception& e) {
      outcome.Failure = TFailure{"raised " + ExceptionName(e), e.what()};
    }
    outcome.FailedStep = i;
    if (outcome.Failure && i < ASequence.size()) {
      outcome.Failure->Kind = FOperations[ASequence[i].Op].Name + ": " + outcome.Failure->Kind;
      if (!outcome.Refused.empty()) outcome.Refused.back() = subject && subject->Refused();
    } else if (outcome.Failure) {
      outcome.Failure->Kind = "at the end: " + outcome.Failure->Kind;
    }
    return outcome;
  }
  std::string OpName(const TStep& AStep) const override { return FOperations[AStep.Op].Name; }
  std::string Print(const TStep& AStep) const override { return FOperations[AStep.Op].Print(AStep.Args); }
  const std::vector<int>& ArgLimits(const TStep& AStep) const override {
    return FOperations[AStep.Op].ArgLimits;
  }

 private:
  std::string FName;
  int FReplaySeeds;
  int FSteps;
  std::string FPreamble;
  std::vector<TOperation<TSubjectType>> FOperations;
  int FTotalWeight = 0;
};

/// Makes an object's check for the registry: its name, the seeds of its replay, the longest
/// sequence, the C++ a printed sequence starts with, and its operations.
template <class TSubjectType>
std::unique_ptr<TObjectCheck> MakeCheck(std::string AName, int AReplaySeeds, int ASteps,
                                        std::string APreamble,
                                        std::vector<TOperation<TSubjectType>> AOperations) {
  return std::make_unique<TModelCheck<TSubjectType>>(std::move(AName), AReplaySeeds, ASteps,
                                                     std::move(APreamble), std::move(AOperations));
}

/// Registers an object's check with the runner (a file-scope object of the object's file).
class TRegistration {
 public:
  explicit TRegistration(std::unique_ptr<TObjectCheck> ACheck);
};

/// The registered checks, in the order of their names.
std::vector<const TObjectCheck*> Checks();

/// Cuts AFailing down: steps are dropped while it still fails with AKind, then arguments made
/// smaller. Each try runs in a process of its own, so that a sanitizer's report or a crash counts
/// as a failure too. Returns the shortest sequence found and its outcome.
std::pair<TSequence, TOutcome> Shrink(const TObjectCheck& ACheck, TSequence AFailing,
                                      const std::string& AKind);

/// Runs ASequence in a process of its own (a crash, a sanitizer's report or a hang fails it).
TOutcome RunIsolated(const TObjectCheck& ACheck, const TSequence& ASequence);

/// The sequence as lines of C++, with a comment on the failure at the failing step.
std::string PrintSequence(const TObjectCheck& ACheck, const TSequence& ASequence, const TOutcome& AOutcome);

// ---- helpers for printing steps

/// A UTF-8 text as a C++ char16_t literal (u"...").
std::string Literal(const std::u16string& AText);
/// A text as a C++ char16_t literal.
std::string Literal(const std::string& AUtf8);

}  // namespace modelcheck
