// The look of the embeds, injected once per page.

const MONO = `var(--font-mono, ui-monospace, 'DejaVu Sans Mono', monospace)`;

const STYLE = `
.wx-embed { margin: 0; padding: 4px 0; max-width: 100%; }
.wx-embed-placeholder { display: block; width: min(100%, 480px); background: var(--bg-2); border: 1px solid var(--border-soft); border-radius: 8px; }
.wx-embed-placeholder-video { aspect-ratio: 16 / 9; }
.wx-embed-placeholder-audio { height: 40px; width: min(100%, 360px); }
.wx-embed-placeholder-pdf { height: 28rem; }
.wx-embed-media { display: block; margin: 0; }
.wx-embed-video-el { width: 100%; max-height: 480px; background: var(--bg-2); border: 1px solid var(--border-soft); border-radius: 8px; }
.wx-embed-audio-el { width: min(100%, 480px); height: 40px; border-radius: 8px; }
.wx-embed-pdf-el { width: 100%; height: 28rem; background: var(--bg-2); border: 1px solid var(--border-soft); border-radius: 8px; }
.wx-embed-iframe-el { display: block; margin: 0; width: 100%; border: 1px solid var(--border-soft); border-radius: 8px; background: var(--bg-2); }
.wx-embed-error { display: inline-flex; align-items: center; margin: 0; padding: 2px 8px; font-size: 12.5px; color: var(--text-dim); background: var(--bg-2); border: 1px solid var(--border); border-radius: 6px; }
.wx-embed-youtube-frame { display: block; margin: 0; width: 100%; aspect-ratio: 16 / 9; border: 1px solid var(--border-soft); border-radius: 8px; background: var(--bg-2); }
.wx-embed-x, .wx-embed-x.wx-embed-x-loaded { overflow: hidden; border-radius: 12px; max-width: min(100%, 550px); background: transparent; }
.wx-embed-x-card { display: flex; align-items: center; gap: 12px; padding: 14px 16px; width: min(100%, 480px); background: var(--bg-2); border: 1px solid var(--border); border-radius: 8px; }
.wx-embed-x-glyph { width: 22px; height: 22px; color: var(--text); flex-shrink: 0; }
.wx-embed-x-body { display: flex; flex-direction: column; gap: 2px; min-width: 0; }
.wx-embed-x-handle { font-size: var(--fs-sm, .875rem); font-weight: 600; color: var(--text); white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
.wx-embed-x-link { font-size: var(--fs-xs, .8rem); color: var(--text-dim); text-decoration: none; }
.wx-embed-x-link:hover { color: var(--accent); text-decoration: underline; }
.wx-embed-x-widget { margin: 0; line-height: 0; background: transparent; border-radius: 12px; overflow: hidden; }
.wx-embed-x-widget iframe { display: block; width: 550px; max-width: 100%; border: none; border-radius: 12px; color-scheme: dark; background: #000; }
.wx-light .wx-embed-x-widget iframe { color-scheme: light; background: #fff; }
.wx-ee-frame { display: block; margin: 0; width: 100%; border: none; border-radius: 8px; background: var(--bg-2); }
.wx-ee-spotify .wx-ee-frame { border-radius: 12px; background: transparent; }
.wx-ee-apple-music .wx-ee-frame { border-radius: 10px; background: transparent; }
.wx-ee-steam .wx-ee-frame { border-radius: 12px; }
.wx-ee-bandcamp .wx-ee-frame { background: transparent; }
.wx-ee-linkedin { container-type: inline-size; width: 100%; min-width: 0; }
.wx-ee-linkedin .wx-ee-frame { height: auto; aspect-ratio: 4 / 5; max-height: 88vh; }
.wx-ee-linkedin[data-li-mode='compact'] .wx-ee-frame { aspect-ratio: 16 / 9; max-height: 78vh; }
.wx-ee-linkedin[data-li-mode='collapsed'] .wx-ee-frame { aspect-ratio: 3 / 2; max-height: 70vh; }
@supports (max-height: 1dvh) {
  .wx-ee-linkedin .wx-ee-frame { max-height: min(88dvh, 135cqw); }
  .wx-ee-linkedin[data-li-mode='compact'] .wx-ee-frame { max-height: min(78dvh, 62cqw); }
  .wx-ee-linkedin[data-li-mode='collapsed'] .wx-ee-frame { max-height: min(70dvh, 72cqw); }
}
.wx-ee-card { display: block; position: relative; padding: 16px; background: var(--bg-2); border: 1px solid var(--border); border-radius: 8px; color: var(--text); overflow: hidden; font-size: var(--fs-sm, .875rem); line-height: 1.45; }
.wx-ee-card p { margin: 4px 0; }
.wx-ee-card a { color: var(--accent); text-decoration: none; }
.wx-ee-card a:hover { text-decoration: underline; }
.wx-ee-loading { color: var(--text-dim); font-style: italic; }
.wx-ee-card-header { display: flex; align-items: center; gap: 8px; margin-bottom: 10px; flex-wrap: wrap; }
.wx-ee-brand-icon { width: 22px; height: 22px; margin-left: auto; opacity: .7; color: var(--text); }
.wx-ee-avatar { border-radius: 4px; }
.wx-ee-avatar-sm { border-radius: 50%; }
.wx-ee-title { font-weight: 600; overflow: hidden; text-overflow: ellipsis; }
.wx-ee-description, .wx-ee-subtitle { margin-bottom: 12px; color: var(--text-dim); }
.wx-ee-subtitle { font-size: var(--fs-xs, .8rem); }
.wx-ee-card-footer { display: flex; gap: 16px; padding-top: 6px; font-size: var(--fs-xs, .8rem); color: var(--text-dim); flex-wrap: wrap; }
.wx-ee-stat, .wx-ee-language, .wx-ee-meta { display: inline-flex; align-items: center; gap: 4px; }
.wx-ee-lang-dot { width: 11px; height: 11px; border-radius: 50%; display: inline-block; }
.wx-ee-stat-icon { width: 14px; height: 14px; }
.wx-ee-fallback-note { margin-left: auto; font-size: var(--fs-xs, .8rem); color: var(--text-dim); }
.wx-ee-state-badge { padding: 2px 8px; border-radius: 12px; font-size: var(--fs-xs, .8rem); font-weight: 600; color: #fff; }
.wx-ee-state-open { background: #238636; }
.wx-ee-state-closed { background: #da3633; }
.wx-ee-state-merged { background: #8957e5; }
.wx-ee-labels { display: inline-flex; gap: 4px; flex-wrap: wrap; }
.wx-ee-label { padding: 1px 8px; border-radius: 12px; font-size: var(--fs-xs, .8rem); font-weight: 500; }
.wx-ee-gist-file { margin-top: 8px; border: 1px solid var(--border); border-radius: 6px; }
.wx-ee-gist-file-header { padding: 6px 10px; background: var(--bg-3); }
.wx-ee-gist-filename, .wx-ee-gist-code { font-family: ${MONO}; }
.wx-ee-gist-code { margin: 0; padding: 10px 12px; line-height: 1.5; overflow-x: auto; max-height: 300px; background: var(--code-bg, var(--bg-1)); white-space: pre; }
.wx-ee-reddit-flair { padding: 1px 8px; border-radius: 12px; background: var(--bg-3); color: var(--text-dim); }
.wx-ee-post-body, .wx-ee-social-text { white-space: pre-wrap; }
.wx-ee-post-body { color: var(--text-dim); }
.wx-ee-social-text { color: var(--text); }
.wx-ee-social-media { display: block; width: 100%; border-radius: 8px; }
.wx-ee-og-card { display: flex; flex-direction: row; padding: 0; }
.wx-ee-og-image-link { width: 180px; flex-shrink: 0; align-self: stretch; }
.wx-ee-og-image { width: 100%; height: 100%; object-fit: cover; }
.wx-ee-og-body { padding: 12px 16px; display: flex; flex-direction: column; gap: 4px; justify-content: center; min-width: 0; }
.wx-ee-og-title { white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
.wx-ee-og-desc { display: -webkit-box; -webkit-line-clamp: 2; -webkit-box-orient: vertical; overflow: hidden; }
.wx-ee-og-site { display: flex; align-items: center; gap: 6px; }
.wx-ee-favicon { border-radius: 2px; }
`;

export function injectEmbedStyles() {
  if (typeof document === 'undefined' || document.getElementById('wx-embeds-style')) return;
  const el = document.createElement('style');
  el.id = 'wx-embeds-style';
  el.textContent = STYLE;
  document.head.append(el);
}
