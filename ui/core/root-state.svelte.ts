// The app root's own state that the window's key handling also needs.

class RootState {
  /// The boot sequence has finished.
  booted = $state(false);
  /// The boot is opening the start-up folder or the last vault.
  opening = $state(false);
  /// A resize handle is being dragged.
  resizing = $state(false);
  /// From boot step 5 on, the right panel's tab and open flag are kept in the settings.
  rightSync = $state(false);
  /// The first-run dialog is on screen.
  onboardingShown = $state(false);
}

export const rootState = new RootState();
