import { openUrl } from '../client';
import { raiseToast } from './toasts.svelte';

/// Opens an http or https address in the system browser through the core; anything else (mail
/// links, file addresses, bare words) does nothing. Answers whether the browser was asked.
///
/// A refused address is never opened in a window of the web view instead: a remote page there
/// would share the page's origin rules and could reach the command bridge.
export async function openExternalLink(url: string): Promise<boolean> {
  const target = url.trim();
  if (!/^https?:\/\//i.test(target)) return false;
  try {
    await openUrl(target);
    return true;
  } catch (e) {
    raiseToast(e instanceof Error ? e.message : String(e), 'error');
    return false;
  }
}
