// The data editors on screen, so that git work can find a form holding unsaved typing before it
// changes the files under it: a pull that rewrites a data file reloads its editor, and the
// form's typing would be gone.

export interface DataForm {
  /// How the form is named in a sentence while it holds unsaved typing; null when it holds none.
  readonly unsavedName: string | null;
}

const shown = new Set<DataForm>();

/// Counts `form` as on screen until the returned function is called.
export function trackDataForm(form: DataForm): () => void {
  shown.add(form);
  return () => shown.delete(form);
}

/// The names of the forms on screen that hold unsaved typing.
export function unsavedDataForms(): string[] {
  return [...shown].flatMap((f) => (f.unsavedName === null ? [] : [f.unsavedName]));
}
