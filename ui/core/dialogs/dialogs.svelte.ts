// The UI's own prompt, confirmation and folder picker, in place of the browser's boxes. Each is a
// slot holding at most one request; asking again while one is open answers the older request as
// cancelled first, so no caller waits forever.

import { focusedElement, giveFocusBack } from '../focus-return';

export type PromptOptions = { detail?: string; value?: string; okLabel?: string; allowEmpty?: boolean };
export type PromptRequest = { title: string; detail: string | null; value: string; okLabel: string; allowEmpty: boolean };

export type ConfirmOptions = { title?: string; okLabel?: string; cancelLabel?: string; danger?: boolean };
export type ConfirmRequest = {
  title: string;
  message: string;
  okLabel: string;
  cancelLabel?: string;
  danger: boolean;
  /// A third answer, shown in danger style before the other two.
  otherLabel?: string;
};
/// true for OK, false for cancel, 'other' for the third answer.
export type ConfirmAnswer = boolean | 'other';

/// `destination`: what the question says of one destination folder (the one Enter would take,
/// and the typed one Shift+Enter would make), or null.
export type FolderRequest = { placeholder: string; folders: string[]; detail: string | null; destination: ((folder: string) => string | null) | null };
export type FolderPick = { folder: string; create: boolean };

type Pending<R, A> = { request: R; answer: (a: A) => void };

class Dialogs {
  prompt = $state.raw<Pending<PromptRequest, string | null> | null>(null);
  confirm = $state.raw<Pending<ConfirmRequest, ConfirmAnswer> | null>(null);
  folder = $state.raw<Pending<FolderRequest, FolderPick | null> | null>(null);

  /// True while any of the three is shown.
  get open(): boolean {
    return this.prompt !== null || this.confirm !== null || this.folder !== null;
  }
}

export const dialogs = new Dialogs();

/// Asks for one line of text; answers it trimmed, or null when cancelled.
export function prompt(title: string, options: PromptOptions = {}): Promise<string | null> {
  dialogs.prompt?.answer(null);
  return new Promise((resolve) => {
    const pending: Pending<PromptRequest, string | null> = {
      request: {
        title,
        detail: options.detail ?? null,
        value: options.value ?? '',
        okLabel: options.okLabel ?? 'OK',
        allowEmpty: options.allowEmpty ?? false,
      },
      answer: (a) => {
        if (dialogs.prompt === pending) dialogs.prompt = null;
        resolve(a === null ? null : a.trim());
      },
    };
    dialogs.prompt = pending;
  });
}

/// Asks yes or no.
export async function confirm(message: string, options: ConfirmOptions = {}): Promise<boolean> {
  return (await ask(message, options)) === true;
}

/// Asks yes, no or a third answer named `otherLabel` (a danger, such as leaving without saving).
export function confirmOrOther(message: string, options: ConfirmOptions & { otherLabel: string }): Promise<ConfirmAnswer> {
  return ask(message, options);
}

function ask(message: string, options: ConfirmOptions & { otherLabel?: string }): Promise<ConfirmAnswer> {
  dialogs.confirm?.answer(false);
  const before = focusedElement();
  return new Promise((resolve) => {
    const pending: Pending<ConfirmRequest, ConfirmAnswer> = {
      request: {
        title: options.title ?? 'Wexa',
        message,
        okLabel: options.okLabel ?? 'OK',
        cancelLabel: options.cancelLabel,
        danger: options.danger ?? false,
        otherLabel: options.otherLabel,
      },
      answer: (a) => {
        if (dialogs.confirm === pending) dialogs.confirm = null;
        if (before) setTimeout(() => giveFocusBack(before), 0);
        resolve(a);
      },
    };
    dialogs.confirm = pending;
  });
}

/// Asks for a folder among `folders`, or a new one typed in ("Move to folder"); `detail` says
/// what else the move means.
export function pickFolder(
  folders: string[],
  placeholder = 'Type a folder',
  detail: string | null = null,
  destination: FolderRequest['destination'] = null,
): Promise<FolderPick | null> {
  dialogs.folder?.answer(null);
  return new Promise((resolve) => {
    const pending: Pending<FolderRequest, FolderPick | null> = {
      request: { placeholder, folders, detail, destination },
      answer: (a) => {
        if (dialogs.folder === pending) dialogs.folder = null;
        resolve(a);
      },
    };
    dialogs.folder = pending;
  });
}

/// The part of a name the prompt selects: the stem before the last dot, unless the dot comes
/// first (".env" is all name).
export function stemSelection(value: string): [number, number] {
  const dot = value.lastIndexOf('.');
  return dot > 0 ? [0, dot] : [0, value.length];
}

/// What Shift+Enter creates from the typed text: trimmed, without leading and trailing slashes;
/// null when nothing is left.
export function folderToCreate(typed: string): string | null {
  const folder = typed.trim().replace(/^\/+|\/+$/g, '');
  return folder === '' ? null : folder;
}
