// Every outside service host the embeds name, as each service documents it. The link readers
// hold YouTube's and X's web hosts.

export const HOSTS = {
  vimeoWeb: 'vimeo.com',
  vimeoPlayer: 'player.vimeo.com',
  spotifyPodcasters: 'podcasters.spotify.com',
  spotifyCreators: 'creators.spotify.com',
  spotifyOpen: 'open.spotify.com',
  appleMusic: 'music.apple.com',
  appleMusicEmbed: 'embed.music.apple.com',
  soundcloudWeb: 'soundcloud.com',
  soundcloudWidget: 'w.soundcloud.com',
  codepen: 'codepen.io',
  figma: 'figma.com',
  linkedin: 'linkedin.com',
  steamStore: 'store.steampowered.com',
  bandcamp: 'bandcamp.com',
  githubWeb: 'github.com',
  githubGist: 'gist.github.com',
  githubApi: 'api.github.com',
  reddit: 'reddit.com',
  blueskyApp: 'bsky.app',
  blueskyApi: 'public.api.bsky.app',
  youtubePrivacy: 'www.youtube-nocookie.com',
  xPlatform: 'platform.twitter.com',
} as const;

/// A host name as a pattern piece: its dots literal.
export const hostPattern = (host: string) => host.replace(/\./g, '\\.');
